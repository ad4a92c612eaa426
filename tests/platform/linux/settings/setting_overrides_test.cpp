// The hack's setting options: what the parser takes out of the command line,
// what it refuses, and the store that shows them for one run without ever
// writing them.
#include "platform/linux/settings/setting_overrides.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "tests/fakes/fake_registry.h"
#include "tests/settings/saver_table.h"

namespace {

using linuxos::SettingOverrides;
using settings::SettingKind;
constexpr const char* kPath = settings::kRegistryPath;

// The outcome of one parse; rest is what stays in argv after the program name.
struct Parsed {
  bool ok;
  SettingOverrides o;
  std::vector<std::string> rest;
  std::string error;
};

// Builds an argv as main gets it. The name is inserted before the pointers are taken, since
// inserting moves the strings. The parser shortens argc and argv in place, so rest is copied out
// before args goes away.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "marevia");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  Parsed p;
  p.ok = linuxos::ParseSettingOverrides(argc, argv.data(), &p.o, &p.error);
  // The shortened argv must still end in a null pointer, as code that walks it after the parser
  // expects.
  EXPECT_EQ(argv[argc], nullptr);
  for (int i = 1; i < argc; ++i) p.rest.push_back(argv[i]);
  return p;
}

TEST(SettingOverrides, TakesItsOptionsAndLeavesTheRest) {
  struct Case {
    std::vector<std::string> args;
    SettingOverrides want;
    std::vector<std::string> rest;
  };
  // The wanted values stand in the order speed, brightness, volume, balance, mute. Volume and
  // balance are held one above the number typed: 0 gives 1, 50 gives 51 and 100 gives 101. An
  // option the parser does not know stays together with its value, and "--" stays too and ends the
  // parsing, so the "--speed x" after it is no error.
  const Case cases[] = {
      {{}, {}, {}},
      {{"-root", "--speed", "7", "-delay", "10000"}, {7, {}, {}, {}, {}}, {"-root", "-delay", "10000"}},
      {{"-speed", "1", "-brightness", "9"}, {1, 9, {}, {}, {}}, {}},
      {{"--volume=0", "--balance", "50"}, {{}, {}, 1, 51, {}}, {}},
      {{"-volume", "100", "-balance=100", "-balance", "0"}, {{}, {}, 101, 1, {}}, {}},
      {{"--mute"}, {{}, {}, {}, {}, 1}, {}},
      {{"-mute", "-sound"}, {{}, {}, {}, {}, 0}, {}},  // the last one holds
      {{"/t", "-window-id", "0x1a", "-fps"}, {}, {"/t", "-window-id", "0x1a", "-fps"}},
      {{"--speed", "3", "--", "--speed", "x"}, {3, {}, {}, {}, {}}, {"--", "--speed", "x"}},
      {{"--speed", "007"}, {7, {}, {}, {}, {}}, {}},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.o.speed, c.want.speed);
    EXPECT_EQ(p.o.brightness, c.want.brightness);
    EXPECT_EQ(p.o.volume, c.want.volume);
    EXPECT_EQ(p.o.balance, c.want.balance);
    EXPECT_EQ(p.o.mute, c.want.mute);
    EXPECT_EQ(p.rest, c.rest);
  }
}

// A refusal leaves argv whole, even the arguments before the bad one. The message repeats the
// option with the dashes the user typed, and the range is given in the user's numbers, not in the
// stored ones.
TEST(SettingOverrides, ValuesThatAreNoNumberAreRefusedClearly) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"--brightness", "x"}, "unknown option --brightness \"x\" (a whole number from 1 to 9)"},
      {{"--balance="}, "unknown option --balance \"\" (a whole number from 0 to 100)"},
      {{"-volume", "0x10"}, "unknown option -volume \"0x10\" (a whole number from 0 to 100)"},
      {{"--speed", "5five"}, "unknown option --speed \"5five\" (a whole number from 1 to 9)"},
      {{"--speed", "inf"}, "unknown option --speed \"inf\" (a whole number from 1 to 9)"},
      {{"--speed", "-"}, "unknown option --speed \"-\" (a whole number from 1 to 9)"},
      {{"-root", "--speed"}, "unknown option --speed without its value (a whole number from 1 to 9)"},
      {{"--mute=1"}, "unknown option --mute=1 (--mute takes no value)"},
  };
  for (const Case& c : cases) {
    Parsed p = Parse(c.args);
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.error, c.error);
    EXPECT_EQ(p.rest, c.args);  // nothing taken out
  }
}

// A number out of range is the nearest valid value, with one warning that
// names the option and its range; the hack then runs.
TEST(SettingOverrides, NumbersOutOfRangeTakeTheNearestValue) {
  struct Case {
    std::vector<std::string> args;
    SettingOverrides want;
    std::string warning;  // "" for none
  };
  // Warnings speak in the option's numbers while the wanted values are the held ones: "--volume
  // 300" is cut to 100 and held as 101, and "--balance 5.5" is rounded to 6 and held as 7. A
  // fraction is warned about even inside the range, but "+4" and "4.0" are whole numbers and pass
  // silently. Twenty nines do not fit in 64 bits, yet they count as too large and not as junk.
  const Case cases[] = {
      {{"--speed", "12"}, {9, {}, {}, {}, {}}, "--speed 12: the range is 1 to 9 (whole numbers); using 9"},
      {{"-speed", "0"}, {1, {}, {}, {}, {}}, "-speed 0: the range is 1 to 9 (whole numbers); using 1"},
      {{"--volume", "300"}, {{}, {}, 101, {}, {}}, "--volume 300: the range is 0 to 100 (whole numbers); using 100"},
      {{"--volume=-1"}, {{}, {}, 1, {}, {}}, "--volume -1: the range is 0 to 100 (whole numbers); using 0"},
      {{"--balance", "5.5"}, {{}, {}, {}, 7, {}}, "--balance 5.5: the range is 0 to 100 (whole numbers); using 6"},
      {{"--brightness", "99999999999999999999"}, {{}, 9, {}, {}, {}},
       "--brightness 99999999999999999999: the range is 1 to 9 (whole numbers); using 9"},
      {{"--speed", "+4"}, {4, {}, {}, {}, {}}, ""},
      {{"--speed", "4.0"}, {4, {}, {}, {}, {}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "marevia");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = int(args.size());
    SettingOverrides o;
    std::string error;
    std::vector<std::string> warnings;
    // Parse passes no list for warnings, so this test builds its own argv to hand one over.
    ASSERT_TRUE(linuxos::ParseSettingOverrides(argc, argv.data(), &o, &error, &warnings)) << error;
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(o.speed, c.want.speed);
    EXPECT_EQ(o.brightness, c.want.brightness);
    EXPECT_EQ(o.volume, c.want.volume);
    EXPECT_EQ(o.balance, c.want.balance);
    // The streamed warnings[0] is evaluated only when the check fails, that is, when there is a
    // first warning to show.
    if (c.warning.empty())
      EXPECT_TRUE(warnings.empty()) << warnings[0];
    else
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
  }
}

using settings_test::SaverTable;

// Gives 0 for a value that is missing or not four bytes long, so a 0 proves nothing: absence has
// to be checked with Find.
uint32_t Stored(const fakes::FakeRegistry& r, const char* name) {
  const fakes::StoredValue* v = r.Find(kPath, name);
  uint32_t n = 0;
  if (v && v->data.size() == 4) std::memcpy(&n, v->data.data(), 4);
  return n;
}

// The store starts with values that differ from the options, so each check tells which of the two
// won: speed 2 against 8, volume 30 against 0 (held as 1), and Mute 1 against --sound, which loads
// as 0. Balance is not stored at all, and brightness has no option here.
TEST(SettingOverrides, ShownForTheRunNeverWritten) {
  fakes::FakeRegistry store;
  store.PutDword(kPath, "Dorodur Speed", 2);
  store.PutDword(kPath, "Dorodur Sound", 30);
  store.PutDword(kPath, "Mute", 1);
  store.PutString(kPath, "URL1", "http://example.org");
  Parsed p = Parse({"--speed", "8", "--volume", "0", "--sound", "--balance", "100"});
  ASSERT_TRUE(p.ok);
  linuxos::OverrideRegistry registry(store, p.o);

  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, table, sound, nullptr);
  EXPECT_EQ(table.rows[1].number, 8);
  EXPECT_EQ(table.rows[0].number, 3);  // not overridden: the stored (here default) value
  EXPECT_STREQ(table.rows[2].text, "http://example.org");
  EXPECT_EQ(sound.volume, 1);
  EXPECT_EQ(sound.balance, 101);
  EXPECT_EQ(sound.mute, 0);

  // A save in that run keeps the user's values for everything overridden.
  table.rows[0].number = 6;
  // The save goes through the same override registry as the load. It must drop the writes of
  // overridden values and let the others through, such as the 6 just set for Caustic Lighting.
  settings::SaveSettings(registry, kPath, table, sound, nullptr);
  EXPECT_EQ(Stored(store, "Dorodur Speed"), 2u);
  EXPECT_EQ(Stored(store, "Dorodur Sound"), 30u);
  EXPECT_EQ(Stored(store, "Mute"), 1u);
  // A value that was absent stays absent: the override is neither written nor replaced by a
  // default.
  EXPECT_EQ(store.Find(kPath, "Sound Balance"), nullptr);
  EXPECT_EQ(Stored(store, "Caustic Lighting"), 6u);

  // Other keys pass straight through.
  std::unique_ptr<os::RegistryKey> other;
  ASSERT_EQ(registry.CreateKey(os::RegRoot::CurrentUser, "Software\\Other", &other), os::REG_OK);
  const uint8_t v[] = {9, 0, 0, 0};
  // The same value name as an overridden setting, but under another key: overrides apply by key
  // and name together, not by name alone.
  other->SetValue("Dorodur Speed", os::RegType::DWORD, v, 4);
  EXPECT_NE(store.Find("Software\\Other", "Dorodur Speed"), nullptr);
}

// With no key to read from, the two overridden values must still show, and the rest fall back to
// the defaults: speed 5 and volume 101.
TEST(SettingOverrides, HoldEvenWhenTheStoreCannotOpenTheKey) {
  fakes::FakeRegistry store;
  store.failCreate = true;
  Parsed p = Parse({"-brightness", "1", "-mute"});
  ASSERT_TRUE(p.ok);
  linuxos::OverrideRegistry registry(store, p.o);
  settings::SettingsTable table = SaverTable();
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, table, sound, nullptr);
  EXPECT_EQ(table.rows[0].number, 1);
  EXPECT_EQ(table.rows[1].number, 5);
  EXPECT_EQ(sound.mute, 1);
  EXPECT_EQ(sound.volume, 101);
}

// Every setting with an option, by the settings table: each end of the
// option's range reaches the loaded value (the number plus the offset; a
// switch's two options its two states), and a save in that run leaves the
// store as it was.
TEST(SettingOverrides, EveryTableOptionReachesItsLoadedValue) {
  // Walks the settings table itself, so a setting added there with an option is tested without a
  // change here; settings without an option are passed over.
  for (size_t i = 0; i < settings::kSettingCount; ++i) {
    const settings::SettingSpec& spec = settings::kSettings[i];
    if (!spec.option) continue;
    struct Try {
      std::vector<std::string> args;
      int32_t loaded;
    };
    std::vector<Try> tries;
    if (spec.IsSwitch()) {
      // A switch has two option names and no value: the first loads as the high end of the
      // setting's range, the second as the low end.
      tries = {{{std::string("--") + spec.option}, spec.high}, {{std::string("-") + spec.offOption}, spec.low}};
    } else {
      // The ends are in the user's numbers and the loaded value adds the offset: with an offset of
      // 1, the ends 0 and 100 load as 1 and 101.
      for (int32_t n : {spec.OptionLow(), spec.OptionHigh()})
        tries.push_back({{std::string("--") + spec.option, std::to_string(n)}, n + spec.optionOffset});
    }
    for (const Try& t : tries) {
      SCOPED_TRACE(t.args[0]);
      Parsed p = Parse(t.args);
      ASSERT_TRUE(p.ok) << p.error;
      EXPECT_TRUE(p.rest.empty());
      // A new, empty store for each try: a value found in it after the save can only have come
      // from that save.
      fakes::FakeRegistry store;
      linuxos::OverrideRegistry registry(store, p.o);
      settings::SettingsTable table = SaverTable();
      settings::SoundSettings sound;
      settings::LoadSettings(registry, kPath, table, sound, nullptr);
      // The table index doubles as the enum value, so the order of kSettings and that of Setting
      // must match.
      const settings::Setting s = settings::Setting(i);
      // Settings shown as rows are loaded into the table, the others into the sound settings, so
      // the value is looked up where its kind lives.
      EXPECT_EQ(spec.IsRow() ? table[s].number : *sound.Field(s), t.loaded);
      settings::SaveSettings(registry, kPath, table, sound, nullptr);
      EXPECT_FALSE(store.HasValue(kPath, spec.valueName));
    }
  }
}

}  // namespace
