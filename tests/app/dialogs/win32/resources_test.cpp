// The dialog templates and strings built into the program equal the table
// they are generated from, and the Win32 dialog view drives real controls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/win32/win32_dialog.h"
#include "resources/cp1252.h"
#include "resources/dialogs.h"
#include "../view_contract.h"
// Windows last: its macros would rename our constants.
#include "platform/win32/win32_api.h"

namespace {

// A DLGTEMPLATEEX reader.
struct Reader {
  // The read position. Every read moves it on, so fields must be taken in layout order and
  // unwanted ones still have to be read.
  const uint8_t* p;
  // Copied with memcpy because p need not be aligned for the type.
  uint16_t Word() { uint16_t v; memcpy(&v, p, 2); p += 2; return v; }
  uint32_t Dword() { uint32_t v; memcpy(&v, p, 4); p += 4; return v; }
  // Rounds the address up to a multiple of four: one ending in 0x2 goes to 0x4, and one ending in
  // 0x4 stays.
  void Align() { p = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(p) + 3) & ~uintptr_t(3)); }
  std::string Text() {  // UTF-16 to UTF-8
    std::string out;
    // Each 16-bit unit is encoded by itself, which is enough for code page 1252 texts as none
    // needs a surrogate pair. U+2019, for example, becomes E2 80 99.
    for (uint16_t c; (c = Word()) != 0;) {
      if (c < 0x80) out += static_cast<char>(c);
      else if (c < 0x800) { out += static_cast<char>(0xC0 | (c >> 6)); out += static_cast<char>(0x80 | (c & 0x3F)); }
      else { out += static_cast<char>(0xE0 | (c >> 12)); out += static_cast<char>(0x80 | ((c >> 6) & 0x3F)); out += static_cast<char>(0x80 | (c & 0x3F)); }
    }
    return out;
  }
  // A first word of 0xFFFF means that an ordinal follows; otherwise the field is a zero-terminated
  // string. An absent menu or class is a lone zero word, which Text returns as "".
  std::string NameOrOrdinal() {
    if (memcmp(p, "\xff\xff", 2) == 0) {
      p += 2;
      switch (Word()) {
        case 0x80: return "Button";
        case 0x82: return "Static";
        case 0x85: return "ComboBox";
        default: return "?";
      }
    }
    return Text();
  }
};

TEST(Win32DialogResources, TemplatesEqualTheTable) {
  for (const resources::DialogTemplate& d : resources::kDialogs) {
    SCOPED_TRACE(d.id);
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(d.id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    ASSERT_NE(found, nullptr);
    Reader r{static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found)))};
    ASSERT_EQ(r.Word(), 1);       // dlgVer
    ASSERT_EQ(r.Word(), 0xFFFF);  // DIALOGEX
    r.Dword();                    // help id
    r.Dword();                    // extended style
    EXPECT_EQ(r.Dword(), resources::Win32DialogStyle(d));
    // Fatal on a mismatch, because the loop below reads as many items as the table has, not as
    // many as the resource holds.
    ASSERT_EQ(r.Word(), d.controlCount);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), 0);
    EXPECT_EQ(r.Word(), d.cx);
    EXPECT_EQ(r.Word(), d.cy);
    EXPECT_EQ(r.NameOrOrdinal(), "");  // no menu
    EXPECT_EQ(r.NameOrOrdinal(), "");  // standard class
    EXPECT_EQ(r.Text(), d.caption);
    EXPECT_EQ(r.Word(), resources::kDialogFontPoints);
    r.Word();  // weight
    r.Word();  // italic, charset
    EXPECT_EQ(r.Text(), resources::kDialogFont);
    for (size_t i = 0; i < d.controlCount; ++i) {
      const resources::DialogControl& c = d.controls[i];
      SCOPED_TRACE(c.text);
      // Each item starts on a four-byte boundary, but the strings before it can end on any even
      // address.
      r.Align();
      r.Dword();
      r.Dword();
      const resources::Win32ControlClass cls = resources::Win32ClassOf(c);
      EXPECT_EQ(r.Dword(), cls.style);
      EXPECT_EQ(static_cast<int16_t>(r.Word()), c.x);
      EXPECT_EQ(static_cast<int16_t>(r.Word()), c.y);
      EXPECT_EQ(static_cast<int16_t>(r.Word()), c.cx);
      EXPECT_EQ(static_cast<int16_t>(r.Word()), c.cy);
      // The id takes four bytes in the extended format. Only the low 16 are compared, as a signed
      // number, so 0xFFFF and 0xFFFFFFFF both read as -1.
      EXPECT_EQ(static_cast<int16_t>(r.Dword()), c.id);
      EXPECT_STRCASEEQ(r.NameOrOrdinal().c_str(), cls.className);
      EXPECT_EQ(r.NameOrOrdinal(), c.text);
      // The count is read first, which moves p past the count word itself, and then p skips that
      // many bytes.
      r.p += r.Word();  // creation data
    }
  }
}

TEST(Win32DialogResources, StringsEqualTheTableInCodePage1252) {
  for (const resources::StringEntry& s : resources::kDialogStrings) {
    char buffer[1024] = {};
    const int n = LoadStringA(GetModuleHandleA(nullptr), s.id, buffer, sizeof(buffer));
    std::string ansi;
    ASSERT_TRUE(resources::Utf8ToCp1252(s.text, &ansi));
    // LoadStringA returns 0 for a string it cannot find, which becomes an empty text here and
    // fails against any table entry that has one.
    EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), ansi) << s.id;
  }
}

// Runs the same checks as the fake view, so the logic tests built on the fake rest on behaviour
// the real controls share.
TEST(Win32DialogView, BehavesLikeTheControls) {
  win32::Win32DialogHost host(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
  dialogs_test::CheckDialogViewContract(host);
}

TEST(Win32DialogHost, StartsACommandLine) {
  win32::Win32DialogHost host(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
  // True means that the process was started; its exit code plays no part. The second command names
  // a program that does not exist, so starting it has to fail.
  EXPECT_TRUE(host.CreateProcessFromCommandLine("C:\\windows\\system32\\cmd.exe /c exit 0"));
  EXPECT_FALSE(host.CreateProcessFromCommandLine("C:\\no\\such\\browser.exe \"http://x.it\""));
}

}  // namespace
