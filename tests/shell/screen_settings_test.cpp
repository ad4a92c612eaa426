// The per-monitor screen settings: read into the adapter records at start,
// written back whole, and tied to the card they were saved for.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

// These tests fill a fake registry, let the saver start up on scripted graphics, and compare the
// adapter records with what was stored, or go the other way and save changed records. Startup is
// where the settings are read, so stored values have to be in place before it, while refusals
// meant for the save are planted after it. Subkeys count screens from 1 and Adapter() counts from
// 0, so Adapter(1) belongs to "Screen 2".
const std::string kScreen1 = std::string(kKey) + "\\Screen 1";
const std::string kScreen2 = std::string(kKey) + "\\Screen 2";

class ScreenSettings : public SaverTest {
 protected:
  // Configure and the registry values must come first, since Startup reads both. The reference
  // points into the saver and ends with it, so a second Make() would leave it dangling.
  const shell::AdapterRecord& Start() {
    Make();
    saver->Startup();
    return *saver->Adapter(0);
  }
};

TEST_F(ScreenSettings, ModeAndHardwareChoicesApplyOnlyToTheirCard) {
  struct Case {
    const char* name;
    bool storeId, sameCard;
    bool modeApplied;
  };
  // A missing ID counts as a match; only a stored ID that differs holds the card's settings back.
  for (const Case& c : {Case{"no Adapter ID", false, false, true},
                        Case{"the same card", true, true, true},
                        Case{"another card", true, false, false}}) {
    // Each case gets a rig of its own, so no stored value or adapter record carries over from the
    // case before.
    Rig r;
    r.Configure("m.scr /c");
    uint8_t id[16];
    for (int i = 0; i < 16; ++i)
      id[i] = uint8_t(r.graphics.adapters[0].identifier.DeviceIdentifier[i] ^ (c.sameCard ? 0 : 0x5A));
    if (c.storeId) r.registry.PutBinary(kScreen1, "Adapter ID", id, 16);
    r.registry.PutDword(kScreen1, "Leave Black", 1);
    r.registry.PutDword(kScreen1, "Disable Hardware", 1);
    r.registry.PutDword(kScreen1, "Width", 800);
    r.registry.PutDword(kScreen1, "Height", 600);
    r.registry.PutDword(kScreen1, "Format", 23);
    r.Make();
    r.saver->Startup();
    const shell::AdapterRecord& a = *r.saver->Adapter(0);
    EXPECT_TRUE(a.leaveBlack) << c.name;  // always carried over
    EXPECT_EQ(a.disableHardware, c.modeApplied) << c.name;
    EXPECT_EQ(a.preferredWidth, c.modeApplied ? 800u : 0u) << c.name;
    EXPECT_EQ(a.preferredHeight, c.modeApplied ? 600u : 0u) << c.name;
    EXPECT_EQ(uint32_t(a.preferredFormat), c.modeApplied ? 23u : 0u) << c.name;
  }
}

TEST_F(ScreenSettings, BadValuesLeaveTheFieldsAlone) {
  Configure("m.scr /c");
  // The text "80" under a name that should hold a number is not converted: the width stays 0
  // rather than becoming 80.
  registry.Put(kScreen1, "Width", os::RegType::SZ, {'8', '0', 0});
  registry.PutBinary(kScreen1, "Height", "\x01\x02", 2);
  // These are 21 bytes where an ID has 16. Because the ID then counts as absent, the Format below
  // still applies, as in the "no Adapter ID" case above.
  registry.PutBinary(kScreen1, "Adapter ID", "toolongtoolongtoolong", 21);  // read as none
  registry.PutDword(kScreen1, "Format", 23);
  const shell::AdapterRecord& a = Start();
  EXPECT_EQ(a.preferredWidth, 0u);
  EXPECT_EQ(a.preferredHeight, 0u);
  EXPECT_EQ(uint32_t(a.preferredFormat), 23u);
}

TEST_F(ScreenSettings, ReadingCreatesTheSubkeysOfMonitorsWithAdapters) {
  Configure("m.scr /c", 2);
  // The second adapter now names a monitor that does not exist, which leaves the second monitor
  // without an adapter and so without a subkey.
  graphics.adapters[1].monitor = 0x777;  // no monitor of ours
  registry.PutDword(kKey, "AllScreensSame", 1);
  Start();
  EXPECT_EQ(saver->AllScreensSame(), 1);
  EXPECT_TRUE(registry.HasKey(kScreen1));
  EXPECT_FALSE(registry.HasKey(kScreen2));
}

// The save says whether its subkeys and values got to the store: the first
// refusal, after writing what it could.
TEST_F(ScreenSettings, SavingTellsTheFirstRefusal) {
  struct Case {
    const char* what;
    // A pointer, so that null can mean that no path is refused.
    const std::string* deniedPath;  // CreateKey refused, or null
    const char* refusedValue;
    long expected;
  };
  const Case cases[] = {
      {"all stored", nullptr, nullptr, os::REG_OK},
      {"second subkey", &kScreen2, nullptr, os::REG_ACCESS_DENIED},
      {"a value", nullptr, "Width", os::REG_DISK_FULL},
      {"the switch", nullptr, "AllScreensSame", os::REG_DISK_FULL},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Configure("m.scr /c", 2);
    rig.Make();
    rig.saver->Startup();
    // Reading the settings at Startup creates the screen subkeys too, so a refusal planted earlier
    // would already strike there and not first in the save.
    if (c.deniedPath) rig.registry.failingPaths.insert(*c.deniedPath);
    if (c.refusedValue) rig.registry.failingValues[c.refusedValue] = os::REG_DISK_FULL;
    std::unique_ptr<os::RegistryKey> key;
    ASSERT_EQ(rig.registry.CreateKey(os::RegRoot::CurrentUser, kKey, &key), os::REG_OK);
    EXPECT_EQ(rig.saver->SaveScreenSettings(*key), c.expected) << c.what;
    // Height of Screen 1 is not the refused item in any of the cases, so it has to be stored even
    // when the save returns an error.
    EXPECT_NE(rig.registry.Dword(kScreen1, "Height"), 0xDEADBEEFu) << c.what;  // the rest is written
  }
}

TEST_F(ScreenSettings, SavingWritesEveryValueAndReadsBackTheSame) {
  Configure("m.scr /c", 2);
  Start();
  // Only the second record is changed. The first keeps its defaults, so a save that mixed up the
  // two screens would show in the checks below.
  shell::AdapterRecord& a = *saver->Adapter(1);
  a.leaveBlack = true;
  a.preferredWidth = 640;
  a.preferredHeight = 480;
  a.preferredFormat = gfx::Format::R5G6B5;
  saver->SetAllScreensSame(1);
  std::unique_ptr<os::RegistryKey> key;
  ASSERT_EQ(registry.CreateKey(os::RegRoot::CurrentUser, kKey, &key), os::REG_OK);
  saver->SaveScreenSettings(*key);
  EXPECT_EQ(registry.Dword(kKey, "AllScreensSame"), 1u);
  for (const char* name : {"Leave Black", "Disable Hardware", "Width", "Height", "Format"}) {
    // Zero settings are written out as well, not skipped.
    EXPECT_EQ(registry.Dword(kScreen1, name), 0u) << name;
    EXPECT_NE(registry.Dword(kScreen2, name), 0xDEADBEEFu) << name;
  }
  EXPECT_EQ(registry.Dword(kScreen2, "Leave Black"), 1u);
  EXPECT_EQ(registry.Dword(kScreen2, "Width"), 640u);
  EXPECT_EQ(registry.Bytes(kScreen2, "Adapter ID"),
            std::vector<uint8_t>(a.identifier.DeviceIdentifier, a.identifier.DeviceIdentifier + 16));

  Rig again;
  // The store is copied in before Startup reads it. The rig's platform points at its own registry
  // member, so assigning the contents is enough.
  again.registry = registry;
  again.Configure("m.scr /c", 2);
  again.Make();
  again.saver->Startup();
  EXPECT_TRUE(again.saver->Adapter(1)->leaveBlack);
  // The format is tied to the card, so its return also shows that the saved ID matched the adapter
  // of the new rig.
  EXPECT_EQ(again.saver->Adapter(1)->preferredFormat, gfx::Format::R5G6B5);
  EXPECT_FALSE(again.saver->Adapter(0)->leaveBlack);
  EXPECT_EQ(again.saver->AllScreensSame(), 1);
}

}  // namespace
}  // namespace shelltest
