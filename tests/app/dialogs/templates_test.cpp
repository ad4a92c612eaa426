// The dialog table itself: what a typo in it would break.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "resources/cp1252.h"
#include "resources/dialogs.h"

namespace {

TEST(DialogTable, EveryControlHasAUniqueIdAndLiesInsideItsDialog) {
  for (const resources::DialogTemplate& d : resources::kDialogs) {
    SCOPED_TRACE(d.id);
    std::set<int32_t> ids;
    for (size_t i = 0; i < d.controlCount; ++i) {
      const resources::DialogControl& c = d.controls[i];
      if (c.id != resources::kNoId) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
      }
      if (c.flags & resources::ControlFlag::Hidden) continue;  // read, never shown
      EXPECT_GT(c.cx, 0);
      EXPECT_GT(c.cy, 0);
      EXPECT_GE(c.x, 0) << c.text;
      EXPECT_GE(c.y, 0) << c.text;
      EXPECT_LE(c.x + c.cx, d.cx) << c.text;
      // A drop-down list's height is that of its open list.
      if (c.kind != resources::ControlKind::DropDownList) {
        EXPECT_LE(c.y + c.cy, d.cy) << c.text;
      }
    }
  }
}

TEST(DialogTable, TextsAreCodePage1252) {
  std::string ansi;
  for (const resources::DialogTemplate& d : resources::kDialogs) {
    EXPECT_TRUE(resources::Utf8ToCp1252(d.caption, &ansi));
    for (size_t i = 0; i < d.controlCount; ++i)
      EXPECT_TRUE(resources::Utf8ToCp1252(d.controls[i].text, &ansi)) << d.controls[i].text;
  }
  for (uint32_t id = 2200; id <= 2212; ++id) {
    const char* text = resources::FindDialogString(id);
    ASSERT_NE(text, nullptr) << id;
    EXPECT_TRUE(resources::Utf8ToCp1252(text, &ansi));
    EXPECT_LT(ansi.size(), 500u);  // the explanation box reads at most 500 bytes
  }
  ASSERT_TRUE(resources::Utf8ToCp1252("dell’adattatore", &ansi));
  EXPECT_EQ(ansi, "dell\x92" "adattatore");
  EXPECT_EQ(resources::Cp1252ToUtf8(ansi), "dell’adattatore");
  EXPECT_FALSE(resources::Utf8ToCp1252("\xe2\x82", &ansi));   // cut off
  EXPECT_FALSE(resources::Utf8ToCp1252("\xe4\xb8\xad", &ansi));  // not in the code page
  EXPECT_EQ(resources::Cp1252ToUtf8("\x81"), "\xef\xbf\xbd");
}

TEST(DialogTable, TheFourDialogs) {
  for (uint32_t id : {106u, 2214u, 200u, 201u}) EXPECT_NE(resources::FindDialog(id), nullptr) << id;
  const resources::DialogTemplate* sound = resources::FindDialog(2214);
  EXPECT_EQ(resources::Win32ClassOf(*resources::FindControl(*sound, 1021)).style & 0x1Bu, 0x0Bu);
  EXPECT_EQ(resources::Win32ClassOf(*resources::FindControl(*sound, 1024)).style & 0x103u, 0x103u);
}

// The configuration dialog names the version the packages and the version
// resource carry: one version everywhere.
TEST(DialogTable, ConfigurationDialogNamesTheProjectVersion) {
  const resources::DialogTemplate* config = resources::FindDialog(106);
  ASSERT_NE(config, nullptr);
  int found = 0;
  for (size_t i = 0; i < config->controlCount; ++i) {
    const std::string text = config->controls[i].text;
    if (text.rfind("Marevia 3D Screensaver ver ", 0) != 0) continue;
    ++found;
    EXPECT_EQ(text, std::string("Marevia 3D Screensaver ver ") + MAREVIA_VERSION);
  }
  EXPECT_EQ(found, 1);
}

}  // namespace

#include <utility>
#include <vector>

#include "os/dialog_view.h"

namespace {

TEST(DialogControls, SortedComboBoxPosition) {
  const std::vector<std::pair<std::string, int>> items = {{"None", 0}, {"Surf", 0}};
  const std::pair<const char*, size_t> cases[] = {
      {"Abc", 0}, {"N", 0}, {"none", 1}, {"Nonee", 1}, {"surf", 2}, {"Surfing", 2}, {"z", 2}, {"", 0}};
  for (const auto& [text, at] : cases) EXPECT_EQ(os::SortedComboPosition(items, text), at) << text;
}

}  // namespace

#include "fake_dialog.h"
#include "view_contract.h"

namespace {

// The logic tests stand on the fake: it must behave as the real views do.
TEST(FakeDialogView, BehavesLikeTheControls) {
  dialogs_test::FakeDialogHost host;
  dialogs_test::CheckDialogViewContract(host);
}

}  // namespace
