// The settings table and the sound values against a registry in memory:
// defaults, load checks, the registry's size rules, and the order of the
// reads and writes with the shell's screen settings in their place.
#include "settings/settings_store.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/fakes/fake_registry.h"
#include "tests/settings/saver_table.h"

namespace {

using settings::SettingKind;
constexpr char kPath[] = "Software\\Quillon Software\\Screensavers\\Marevia";

// The table as the application's constructor fills it, over a table full
// of noise: the initialisers must set every field that matters.
settings::SettingsTable NoisyTable() {
  settings::SettingsTable table;
  std::memset(&table, 0x5A, sizeof table);
  settings::InitNumberSetting(table, 1, 5, 1018, "Dorodur Speed", SettingKind::Trackbar);
  settings::InitNumberSetting(table, 0, 3, 1020, "Caustic Lighting", SettingKind::Trackbar);
  settings::InitTextSetting(table, 2, "", 0, "URL1", SettingKind::ReadOnlyText);
  return table;
}
using settings_test::SaverTable;

// Marks in the registry's log where the shell's part ran, and with which key.
class ScreensProbe : public settings::ScreenSettingsIO {
 public:
  explicit ScreensProbe(fakes::FakeRegistry& registry) : registry_(registry) {}
  void LoadScreenSettings(os::RegistryKey& key) override { Mark("LoadScreenSettings", key); }
  long SaveScreenSettings(os::RegistryKey& key) override {
    Mark("SaveScreenSettings", key);
    return screensResult;
  }
  int calls = 0;
  long screensResult = os::REG_OK;

 private:
  void Mark(const char* what, os::RegistryKey& key) {
    ++calls;
    registry_.log.push_back(what);
    // The key handed over is the open application key.
    key.SetValue("probe", os::RegType::DWORD, reinterpret_cast<const uint8_t*>("\1\0\0\0"), 4);
  }
  fakes::FakeRegistry& registry_;
};

std::vector<std::string> WithoutProbe(const std::vector<std::string>& log) {
  std::vector<std::string> out;
  for (const auto& line : log)
    if (line != "Set probe") out.push_back(line);
  return out;
}

TEST(SettingsStore, InitialisersFillRowsInTheirOrder) {
  settings::SettingsTable table = NoisyTable();
  const auto& rows = table.rows;
  EXPECT_EQ(rows[0].kind, int32_t(SettingKind::Trackbar));
  EXPECT_EQ(rows[0].number, 3);
  EXPECT_EQ(rows[0].control, 1020);
  EXPECT_STREQ(rows[0].valueName, "Caustic Lighting");
  EXPECT_EQ(rows[1].number, 5);
  EXPECT_EQ(rows[1].control, 1018);
  EXPECT_STREQ(rows[1].valueName, "Dorodur Speed");
  EXPECT_EQ(rows[2].kind, int32_t(SettingKind::ReadOnlyText));
  EXPECT_STREQ(rows[2].text, "");
  EXPECT_EQ(rows[2].control, 0);
  EXPECT_STREQ(rows[2].valueName, "URL1");

  // Over-long texts are cut to what the fields hold, terminated.
  std::string longText(300, 'x');
  settings::InitTextSetting(table, 2, longText.c_str(), 7, longText.c_str(), SettingKind::Text);
  EXPECT_EQ(std::strlen(table.rows[2].text), 255u);
  EXPECT_EQ(std::strlen(table.rows[2].valueName), 300u);
}

TEST(SettingsStore, UserWithNoKeyGetsDefaultsTheKeyAndTheReadOrder) {
  fakes::FakeRegistry registry;
  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
  ScreensProbe screens(registry);
  settings::LoadSettings(registry, kPath, table, sound, &screens);

  EXPECT_TRUE(registry.HasKey(kPath));
  EXPECT_EQ(table.rows[0].number, 3);
  EXPECT_EQ(table.rows[1].number, 5);
  EXPECT_STREQ(table.rows[2].text, "");
  EXPECT_EQ(sound.volume, 101);
  EXPECT_EQ(sound.balance, 50);
  EXPECT_EQ(sound.mute, 0);
  EXPECT_EQ(screens.calls, 1);
  EXPECT_EQ(registry.OpenKeyCount(), 0);
  // Reading writes nothing of its own (the probe's value is the only one).
  EXPECT_EQ(registry.ValueCount(kPath), 1u);
  // The order of the reads, the screen settings last, inside the open key.
  const std::vector<std::string> want = {
      std::string("CreateKey ") + kPath, "Query Caustic Lighting", "Query Dorodur Speed", "Query URL1",
      "Query Sound Balance", "Query Dorodur Sound", "Query Mute", "LoadScreenSettings",
      std::string("Close ") + kPath};
  EXPECT_EQ(WithoutProbe(registry.log), want);
}

TEST(SettingsStore, VolumeAndBalanceChecks) {
  struct Case {
    std::optional<uint32_t> volume, balance;
    int32_t wantVolume, wantBalance;
  };
  const Case cases[] = {
      {{}, {}, 101, 50},
      {0u, 0u, 101, 51},
      {200u, 102u, 101, 51},
      {102u, 101u, 101, 101},
      {1u, 1u, 1, 1},
      {101u, 51u, 101, 51},
      {37u, 80u, 37, 80},
      {0xFFFFFFFFu, 0x80000000u, 101, 51},  // unsigned in the registry: far out of range
  };
  for (const Case& c : cases) {
    fakes::FakeRegistry registry;
    if (c.volume) registry.PutDword(kPath, "Dorodur Sound", *c.volume);
    if (c.balance) registry.PutDword(kPath, "Sound Balance", *c.balance);
    settings::SettingsTable table = SaverTable();
    settings::SoundSettings sound;
    settings::LoadSettings(registry, kPath, table, sound, nullptr);
    EXPECT_EQ(sound.volume, c.wantVolume) << c.volume.value_or(~0u);
    EXPECT_EQ(sound.balance, c.wantBalance) << c.balance.value_or(~0u);
  }
}

TEST(SettingsStore, MuteSpeedAndBrightnessAreTakenAsStored) {
  for (uint32_t stored : {0u, 1u, 7u, 20u, 0xFFFFFFFFu}) {
    fakes::FakeRegistry registry;
    registry.PutDword(kPath, "Mute", stored);
    registry.PutDword(kPath, "Dorodur Speed", stored);
    registry.PutDword(kPath, "Caustic Lighting", stored);
    settings::SettingsTable table = SaverTable();
    settings::SoundSettings sound;
    settings::LoadSettings(registry, kPath, table, sound, nullptr);
    EXPECT_EQ(uint32_t(sound.mute), stored);
    EXPECT_EQ(uint32_t(table.rows[1].number), stored);
    EXPECT_EQ(uint32_t(table.rows[0].number), stored);
  }
}

TEST(SettingsStore, TextsOnlyWhenTheyFit) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string want;
  };
  std::string s255(255, 'a'), s256(256, 'b'), s300(300, 'c');
  const Case cases[] = {
      {{'h', 't', 't', 'p', 0}, "http"},
      {std::vector<uint8_t>(s255.begin(), s255.end()), s255},       // 255 without terminator: fits
      {std::vector<uint8_t>(s256.begin(), s256.end()), "previous"},  // 256 without room for one
      {[&] { std::vector<uint8_t> v(s300.begin(), s300.end()); v.push_back(0); return v; }(), "previous"},
      {{'a', 'b'}, "ab"},  // unterminated: ends where the value ends
      {{}, ""},
  };
  for (const Case& c : cases) {
    fakes::FakeRegistry registry;
    registry.Put(kPath, "URL1", os::RegType::SZ, c.bytes);
    settings::SettingsTable table = SaverTable();
    std::strcpy(table.rows[2].text, "previous");
    settings::SoundSettings sound;
    settings::LoadSettings(registry, kPath, table, sound, nullptr);
    EXPECT_EQ(table.rows[2].text, c.want) << c.bytes.size();
  }
  // The 300-character address of a fresh start: the field stays empty.
  fakes::FakeRegistry registry;
  registry.PutString(kPath, "URL1", s300);
  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, table, sound, nullptr);
  EXPECT_STREQ(table.rows[2].text, "");
}

// What the registry does with a value of another size: a smaller one lands
// in the low bytes, a larger one is refused and the field kept. A value of
// another type is no value of the setting (a REG_SZ "7" once ran the saver
// at speed 0x37).
TEST(SettingsStore, NumbersFollowTheRegistrysSizeRules) {
  struct Case {
    uint32_t type;
    std::vector<uint8_t> bytes;
    int32_t want;  // the speed field starts at 5
  };
  const Case cases[] = {
      {os::RegType::DWORD, {7, 0, 0, 0}, 7},
      {os::RegType::BINARY, {8, 0, 0, 0}, 5},
      {os::RegType::DWORD, {9, 0, 0, 0, 0, 0, 0, 0}, 5},
      {os::RegType::DWORD, {2}, 2},
      {os::RegType::SZ, {'7', 0}, 5},
      {os::RegType::SZ, {'1', '2', '3', '4', 0}, 5},
      {os::RegType::DWORD, {}, 5},
  };
  for (const Case& c : cases) {
    fakes::FakeRegistry registry;
    registry.Put(kPath, "Dorodur Speed", c.type, c.bytes);
    settings::SettingsTable table = SaverTable();
    settings::SoundSettings sound;
    settings::LoadSettings(registry, kPath, table, sound, nullptr);
    EXPECT_EQ(table.rows[1].number, c.want) << c.type << "/" << c.bytes.size();
  }
}

// Every setting takes only values of the type it stores; any other type reads
// as absent, so the default stays (and the configuration dialog writes it
// back with the right type).
TEST(SettingsStore, ValuesOfAnotherTypeReadAsAbsent) {
  struct Case {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"Dorodur Speed", os::RegType::SZ, {'7', 0}},
      {"Caustic Lighting", os::RegType::BINARY, {8, 0, 0, 0}},
      {"Dorodur Sound", os::RegType::SZ, {'3', '0', 0}},
      {"Sound Balance", 11 /* REG_QWORD */, {20, 0, 0, 0}},
      {"Mute", os::RegType::BINARY, {1, 0, 0, 0}},
      {"Mute", 5 /* REG_DWORD_BIG_ENDIAN */, {0, 0, 0, 1}},
      {"URL1", os::RegType::DWORD, {'h', 't', 0, 0}},
      {"URL1", 2 /* REG_EXPAND_SZ */, {'h', 't', 't', 'p', 0}},
  };
  for (const Case& c : cases) {
    fakes::FakeRegistry registry;
    registry.Put(kPath, c.name, c.type, c.bytes);
    settings::SettingsTable table = SaverTable();
    settings::SoundSettings sound;
    settings::LoadSettings(registry, kPath, table, sound, nullptr);
    EXPECT_EQ(table.rows[0].number, 3) << c.name << " " << c.type;
    EXPECT_EQ(table.rows[1].number, 5) << c.name << " " << c.type;
    EXPECT_STREQ(table.rows[2].text, "") << c.name << " " << c.type;
    EXPECT_EQ(sound.volume, 101) << c.name << " " << c.type;
    EXPECT_EQ(sound.balance, 50) << c.name << " " << c.type;
    EXPECT_EQ(sound.mute, 0) << c.name << " " << c.type;
  }
  // A checkbox row likewise.
  fakes::FakeRegistry registry;
  registry.Put(kPath, "Box", os::RegType::SZ, {'1', 0});
  settings::SettingsTable table;
  settings::InitNumberSetting(table, 0, 0, 1, "Box", SettingKind::Checkbox);
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, table, sound, nullptr);
  EXPECT_EQ(table.rows[0].number, 0);
}

TEST(SettingsStore, SaveOrderAndTypes) {
  fakes::FakeRegistry registry;
  settings::SettingsTable table = SaverTable();
  table.rows[0].number = 9;
  table.rows[1].number = 20;  // out of range: stored as it is
  std::strcpy(table.rows[2].text, "http://example.org");
  settings::SoundSettings sound{37, 80, 1};
  ScreensProbe screens(registry);
  settings::SaveSettings(registry, kPath, table, sound, &screens);

  const std::vector<std::string> want = {
      std::string("CreateKey ") + kPath, "Set Caustic Lighting", "Set Dorodur Speed", "Set Dorodur Sound",
      "Set Sound Balance", "Set Mute", "SaveScreenSettings", std::string("Close ") + kPath};
  EXPECT_EQ(WithoutProbe(registry.log), want);
  struct Stored {
    const char* name;
    uint32_t value;
  };
  for (Stored s : {Stored{"Caustic Lighting", 9}, {"Dorodur Speed", 20}, {"Dorodur Sound", 37},
                   {"Sound Balance", 80}, {"Mute", 1}}) {
    const fakes::StoredValue* v = registry.Find(kPath, s.name);
    ASSERT_NE(v, nullptr) << s.name;
    EXPECT_EQ(v->type, os::RegType::DWORD);
    ASSERT_EQ(v->data.size(), 4u);
    uint32_t got;
    std::memcpy(&got, v->data.data(), 4);
    EXPECT_EQ(got, s.value) << s.name;
  }
  EXPECT_EQ(registry.Find(kPath, "URL1"), nullptr);  // read-only: never written
}

// Every kind round-trips through the store as its row says.
TEST(SettingsStore, KindsSaveAndLoad) {
  settings::SettingsTable table;
  settings::InitNumberSetting(table, 0, 5, 1, "Box", SettingKind::Checkbox);
  settings::InitTextSetting(table, 1, "edited", 2, "Edit", SettingKind::Text);
  settings::InitTextSetting(table, 2, std::string(255, 'k').c_str(), 0, "Kept", SettingKind::StoredText);
  fakes::FakeRegistry registry;
  settings::SaveSettings(registry, kPath, table, settings::SoundSettings{}, nullptr);

  const fakes::StoredValue* box = registry.Find(kPath, "Box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->data, (std::vector<uint8_t>{1, 0, 0, 0}));
  const fakes::StoredValue* edit = registry.Find(kPath, "Edit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->type, os::RegType::SZ);
  EXPECT_EQ(edit->data.size(), 7u);
  EXPECT_EQ(registry.Find(kPath, "Kept")->data.size(), 256u);

  registry.PutDword(kPath, "Box", 0x100);
  settings::SettingsTable back;
  settings::InitNumberSetting(back, 0, 0, 1, "Box", SettingKind::Checkbox);
  settings::InitTextSetting(back, 1, "", 2, "Edit", SettingKind::Text);
  settings::InitTextSetting(back, 2, "", 0, "Kept", SettingKind::StoredText);
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, back, sound, nullptr);
  EXPECT_EQ(back.rows[0].number, 1);
  EXPECT_STREQ(back.rows[1].text, "edited");
  EXPECT_EQ(std::string(back.rows[2].text), std::string(255, 'k'));
}

TEST(SettingsStore, KeyThatCannotBeCreatedChangesNothing) {
  fakes::FakeRegistry registry;
  registry.failCreate = true;
  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
  ScreensProbe screens(registry);
  settings::LoadSettings(registry, kPath, table, sound, &screens);
  EXPECT_EQ(table.rows[1].number, 5);
  EXPECT_EQ(sound.volume, 101);  // the checks still make the defaults usable
  EXPECT_EQ(sound.balance, 50);
  EXPECT_EQ(screens.calls, 0);
  settings::SaveSettings(registry, kPath, table, sound, &screens);
  EXPECT_EQ(screens.calls, 0);
  EXPECT_FALSE(registry.HasKey(kPath));
}

// A save says whether everything got to the store: the first refusal, from
// the key's creation, a value, the screen settings or the store's own write
// when the key closes. A refused value does not stop the others.
TEST(SettingsStore, SaveTellsTheFirstRefusal) {
  struct Case {
    const char* what;
    bool failCreate;
    std::map<std::string, long> failingValues;
    long screens, close;
    long expected;
  };
  const Case cases[] = {
      {"all stored", false, {}, os::REG_OK, os::REG_OK, os::REG_OK},
      {"key denied", true, {}, os::REG_OK, os::REG_OK, os::REG_ACCESS_DENIED},
      {"one value", false, {{"Dorodur Speed", os::REG_ACCESS_DENIED}}, os::REG_OK, os::REG_OK, os::REG_ACCESS_DENIED},
      {"first of two", false, {{"Mute", 1021}, {"Caustic Lighting", os::REG_DISK_FULL}}, os::REG_OK, os::REG_OK,
       os::REG_DISK_FULL},
      {"screens", false, {}, os::REG_ACCESS_DENIED, os::REG_OK, os::REG_ACCESS_DENIED},
      {"write at close", false, {}, os::REG_OK, os::REG_DISK_FULL, os::REG_DISK_FULL},
  };
  for (const Case& c : cases) {
    fakes::FakeRegistry registry;
    registry.failCreate = c.failCreate;
    registry.failingValues = c.failingValues;
    registry.closeResult = c.close;
    ScreensProbe screens(registry);
    screens.screensResult = c.screens;
    EXPECT_EQ(settings::SaveSettings(registry, kPath, SaverTable(), settings::SoundSettings{7, 8, 1}, &screens), c.expected)
        << c.what;
    if (!c.failCreate) {
      EXPECT_EQ(registry.Dword(kPath, "Sound Balance"), 8u) << c.what;  // written all the same
      EXPECT_EQ(screens.calls, 1) << c.what;
    }
  }
}

// Every row of the settings table, by its own entry: absent it loads as its
// default; a stored value other than the default loads, and a save writes
// it back under the same name and type (a read-only text is not written).
int32_t* NumberOf(settings::SettingsTable& table, settings::SoundSettings& sound, size_t i) {
  const settings::Setting s = settings::Setting(i);
  return settings::kSettings[i].IsRow() ? &table[s].number : sound.Field(s);
}

TEST(SettingsStore, EveryTableRowLoadsItsDefaultAndRoundTrips) {
  fakes::FakeRegistry empty;
  settings::SettingsTable table = settings::DefaultSettingsTable();
  settings::SoundSettings sound;
  settings::LoadSettings(empty, kPath, table, sound, nullptr);
  fakes::FakeRegistry stored;
  for (size_t i = 0; i < settings::kSettingCount; ++i) {
    const settings::SettingSpec& spec = settings::kSettings[i];
    SCOPED_TRACE(spec.valueName);
    const bool text = spec.IsRow() && spec.kind != SettingKind::Trackbar && spec.kind != SettingKind::Checkbox;
    if (text) {
      EXPECT_STREQ(table[settings::Setting(i)].text, spec.defaultText);
      stored.PutString(kPath, spec.valueName, "http://example.org/" + std::to_string(i));
    } else {
      EXPECT_EQ(*NumberOf(table, sound, i), spec.LoadedDefault());
      // In range and not the default.
      stored.PutDword(kPath, spec.valueName, uint32_t(spec.LoadedDefault() == spec.high ? spec.low : spec.high));
    }
  }

  table = settings::DefaultSettingsTable();
  sound = {};
  settings::LoadSettings(stored, kPath, table, sound, nullptr);
  fakes::FakeRegistry saved;
  ASSERT_EQ(settings::SaveSettings(saved, kPath, table, sound, nullptr), os::REG_OK);
  for (size_t i = 0; i < settings::kSettingCount; ++i) {
    const settings::SettingSpec& spec = settings::kSettings[i];
    SCOPED_TRACE(spec.valueName);
    const fakes::StoredValue* want = stored.Find(kPath, spec.valueName);
    const fakes::StoredValue* got = saved.Find(kPath, spec.valueName);
    ASSERT_NE(want, nullptr);
    if (spec.IsRow() && spec.kind == SettingKind::ReadOnlyText) {
      EXPECT_STREQ(table[settings::Setting(i)].text, reinterpret_cast<const char*>(want->data.data()));
      EXPECT_EQ(got, nullptr);
      continue;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->type, want->type);
    EXPECT_EQ(got->data, want->data);
  }
}

TEST(SettingsStore, TableNamesAndControlsAreDistinct) {
  auto lower = [](std::string t) {
    for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  for (size_t i = 0; i < settings::kSettingCount; ++i)
    for (size_t j = i + 1; j < settings::kSettingCount; ++j) {
      const settings::SettingSpec &a = settings::kSettings[i], &b = settings::kSettings[j];
      EXPECT_NE(lower(a.valueName), lower(b.valueName));  // the store ignores case
      if (a.control != 0) {
        EXPECT_NE(a.control, b.control) << a.valueName << " / " << b.valueName;
      }
      if (a.option && b.option) {
        EXPECT_STRNE(a.option, b.option);
      }
    }
}

}  // namespace
