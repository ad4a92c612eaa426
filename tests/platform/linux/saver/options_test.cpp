// xscreensaver's options as the Linux entry point applies them before the
// saver parses its own command line.
#include <gtest/gtest.h>

#include "platform/linux/xscreensaver/xscreensaver_options.h"

#include <optional>
#include "settings/settings_table.h"
#include "shell/command_line.h"

namespace {

using linuxos::HackOptions;
using linuxos::ParseHackOptions;

// One command line and what it should come to. The first entry of argv is the program's name, env
// is the value of the daemon's variable or null when it is unset, and window is 0 where no window
// is named. Some tests below declare a local Case of their own, which hides this one.
struct Case {
  std::vector<std::string> argv;
  const char* env;
  std::vector<std::string> saverArguments;  // what stays the saver's own
  shell::SaverMode mode;
  intptr_t window;
};

TEST(HackOptions, MapOntoTheSaverModes) {
  using M = shell::SaverMode;
  // Ids are compared as plain numbers: 0x2a00007 is 44040199, and 0x400001 is the same window as
  // the decimal 4194305.
  const Case cases[] = {
      {{"marevia", "-window-id", "0x2a00007"}, nullptr, {}, M::Preview, 44040199},
      {{"marevia", "--window-id", "1234"}, nullptr, {}, M::Preview, 1234},
      {{"marevia", "-root"}, "0x400001", {}, M::Preview, 4194305},
      {{"marevia", "--root", "--speed", "5"}, "4194305", {"--speed", "5"}, M::Preview, 4194305},
      // The daemon's variable alone, with nothing of the saver's own.
      {{"marevia"}, "0x400001", {}, M::Preview, 4194305},
      {{"marevia", "--mute"}, "0x400001", {"--mute"}, M::Preview, 4194305},
      // An explicit id wins over the variable; -window over both.
      {{"marevia", "-window-id", "77", "-root"}, "0x400001", {}, M::Preview, 77},
      {{"marevia", "-window"}, "0x400001", {}, M::Test, 0},
      {{"marevia", "--window", "/s"}, nullptr, {"/s"}, M::Test, 0},
      // The saver's own switches stay as written, the variable then is not used.
      {{"marevia", "/s"}, "0x400001", {"/s"}, M::Full, 0},
      {{"marevia", "/p", "99"}, "0x400001", {"/p", "99"}, M::Preview, 99},
      {{"marevia", "/c:5678"}, nullptr, {"/c:5678"}, M::Config, 5678},
      {{"marevia", "-S"}, nullptr, {"-S"}, M::Full, 0},
      {{"marevia"}, nullptr, {}, M::Config, 0},
      {{"/opt/my savers/marevia", "/t"}, nullptr, {"/t"}, M::Test, 0},
      {{"/opt/\"my\" savers/marevia"}, nullptr, {}, M::Config, 0},  // the name is never parsed
      // -delay and -fps are taken out; the rest is the saver's.
      {{"marevia", "-delay", "20000", "-fps", "/t"}, nullptr, {"/t"}, M::Test, 0},
  };
  for (const Case& c : cases) {
    HackOptions o = ParseHackOptions(c.argv, c.env);
    // The last argument labels a failure; for a bare command line that is just the program's name.
    const std::string shown = c.argv.back();
    ASSERT_TRUE(o.error.empty()) << shown << ": " << o.error;
    EXPECT_EQ(o.saverArguments, c.saverArguments) << shown;
    EXPECT_EQ(o.run.mode, c.mode) << shown;
    EXPECT_EQ(o.run.parentWindow, c.window) << shown;
  }
}

TEST(HackOptions, RootWithoutTheVariableIsThePreviewOfTheRealRoot) {
  // Here -root has already chosen the mode, so the /s after it does not turn the run into Full.
  // That differs from the variable alone, which gives way to /s.
  HackOptions o = ParseHackOptions({"marevia", "-root", "/s"}, nullptr);
  EXPECT_TRUE(o.rootWindow);
  EXPECT_FALSE(o.window);
  EXPECT_EQ(o.run.mode, shell::SaverMode::Preview);  // main fills in the root window
  EXPECT_EQ(o.run.parentWindow, 0);
}

TEST(HackOptions, DelaySetsTheFrameSleep) {
  // The option counts in microseconds and frameSleepMs in milliseconds, so 25000 becomes 25 and
  // 10499 becomes 10. An explicit 0 is a set value, while without the option frameSleepMs stays
  // empty.
  EXPECT_EQ(ParseHackOptions({"m", "-delay", "0"}, nullptr).frameSleepMs, 0u);
  EXPECT_EQ(ParseHackOptions({"m", "--delay", "25000"}, nullptr).frameSleepMs, 25u);
  EXPECT_EQ(ParseHackOptions({"m", "-delay", "10499"}, nullptr).frameSleepMs, 10u);
  EXPECT_FALSE(ParseHackOptions({"m", "/s"}, nullptr).frameSleepMs);
  EXPECT_TRUE(ParseHackOptions({"m", "-fps"}, nullptr).fps);
}

TEST(HackOptions, BadValuesAreRefusedWithAReason) {
  // The refused option must be the second entry of each list, because the loop builds the expected
  // message from argv[1]. A negative window id is refused, whereas a negative delay is only moved
  // to 0.
  const std::vector<std::vector<std::string>> bad = {
      {"m", "-window-id"},          {"m", "-window-id", "abc"},  {"m", "-window-id", "0"},
      {"m", "-window-id", "-5"},    {"m", "-window-id", "12x"},  {"m", "-window-id", "0x"},
      {"m", "-window-id", "0x7fffffffff"}, {"m", "-delay"},      {"m", "-delay", "ten"},
      {"m", "-delay", "0x10"},      {"m", "-delay", "1e5"},      {"m", "-delay", ""},
      {"m", "-geometry"},           {"m", "-geometry", "big"},   {"m", "-geometry", "+10+10"},
  };
  for (const auto& argv : bad) {
    HackOptions o = ParseHackOptions(argv, nullptr);
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins and leaves room for a reason after it.
    EXPECT_EQ(o.error.rfind("unknown option " + argv[1], 0), 0u) << argv.back() << ": " << o.error;
  }
  // Both -root and a bare command line depend on the variable, so an unreadable value is an error
  // there.
  EXPECT_FALSE(ParseHackOptions({"m", "-root"}, "junk").error.empty());
  EXPECT_FALSE(ParseHackOptions({"m"}, "junk").error.empty());
  // A variable left over from elsewhere does not stop the saver's own modes.
  EXPECT_TRUE(ParseHackOptions({"m", "/t"}, "junk").error.empty());
  // An empty variable names no window and therefore chooses no mode.
  EXPECT_FALSE(ParseHackOptions({"m"}, "").ChoseMode());
}

// What a stock hack refuses is refused; the saver's own switches are not.
TEST(HackOptions, UnknownOptionsAreRefusedTheSaversSwitchesAreNot) {
  struct Case {
    std::vector<std::string> argv;
    const char* error;  // "" when taken
  };
  // One dash before s, p or c is the saver's own switch, in either case for s and with a number
  // attached for p and c, but two dashes make it an unknown option. Names must match in full:
  // --window-ids is not taken for --window-id.
  const Case cases[] = {
      {{"m", "--bogus"}, "unknown option --bogus"},
      {{"m", "-root", "-sync"}, "unknown option -sync"},
      {{"m", "--s"}, "unknown option --s"},
      {{"m", "-5"}, "unknown option -5"},
      {{"m", "/t", "--window-ids", "5"}, "unknown option --window-ids"},
      {{"m", "-s"}, ""},
      {{"m", "-S"}, ""},
      {{"m", "-p123"}, ""},
      {{"m", "-c:5678"}, ""},
      {{"m", "/x"}, ""},
      {{"m", "/p", "99"}, ""},
      {{"m", "--", "--bogus"}, ""},  // after "--" everything is the saver's
      {{"m", "-display", ":3", "/t"}, ""},
  };
  for (const Case& c : cases) {
    HackOptions o = ParseHackOptions(c.argv, nullptr);
    // The whole message is compared here, so an unknown option must give exactly this text and an
    // accepted line an empty one.
    EXPECT_EQ(o.error, c.error) << c.argv.back();
    EXPECT_FALSE(o.help);
  }
  // The display option takes its value along, so nothing is left for the saver, and it chooses no
  // mode: the result is Config, as for a bare command line.
  HackOptions d = ParseHackOptions({"m", "--display", ":3"}, nullptr);
  EXPECT_EQ(d.display, ":3");
  EXPECT_TRUE(d.saverArguments.empty());
  EXPECT_EQ(d.run.mode, shell::SaverMode::Config);
}

TEST(HackOptions, HelpIsAskedForInEverySpelling) {
  for (const char* h : {"-h", "--help", "-help", "--h"}) {
    // Parsing ends at the help option, so the --bogus after it is not reported.
    HackOptions o = ParseHackOptions({"m", "-root", h, "--bogus"}, nullptr);
    EXPECT_TRUE(o.help) << h;
    EXPECT_TRUE(o.error.empty()) << h;
  }
  // An unknown option before it is still the answer.
  EXPECT_FALSE(ParseHackOptions({"m", "--bogus", "-h"}, nullptr).help);
}

TEST(HackOptions, DelayOutOfRangeIsMovedIntoIt) {
  struct Case {
    const char* value;
    uint32_t sleepMs;
    bool warned;
  };
  // The upper end itself, 10000000, is in range and gives 10000 ms without a warning; a larger
  // number is cut to it with one. 20000.4 lies within the range but still warns and gives 20. A
  // leading plus is accepted.
  const Case cases[] = {
      {"-1", 0, true},          {"-5000", 0, true},       {"99999999999", 10000, true},
      {"10000000", 10000, false}, {"20000.4", 20, true},  {"+30000", 30, false},
  };
  for (const Case& c : cases) {
    HackOptions o = ParseHackOptions({"m", "-delay", c.value}, nullptr);
    ASSERT_TRUE(o.error.empty()) << c.value << ": " << o.error;
    EXPECT_EQ(o.frameSleepMs, c.sleepMs) << c.value;
    // This has to stop the test on a mismatch, because warnings[0] is read below.
    ASSERT_EQ(o.warnings.size(), c.warned ? 1u : 0u) << c.value;
    if (c.warned) {
      // The warning quotes the value as it was typed, not the one used in its place.
      EXPECT_NE(o.warnings[0].find("-delay " + std::string(c.value) + ": the range is 0 to 10000000"),
                std::string::npos)
          << o.warnings[0];
    }
  }
}

TEST(HackOptions, GeometrySizesAndPlacesTheWindow) {
  struct Case {
    const char* text;
    int width, height;
    std::optional<int> x, y;
    bool fromRight, fromBottom, warned;
  };
  // A minus before an offset counts from the right or bottom edge. In -0-0 the number alone could
  // not show that, hence the separate flags next to x and y. Without offsets x and y stay empty,
  // which is not the same as 0. Sizes are brought into range: 1x99999 becomes 16 by 16384, with a
  // single warning for both sides.
  const Case cases[] = {
      {"800x500", 800, 500, {}, {}, false, false, false},
      {"320x200+10+20", 320, 200, 10, 20, false, false, false},
      {"=640x480-0-0", 640, 480, 0, 0, true, true, false},
      {"1x99999", 16, 16384, {}, {}, false, false, true},
  };
  for (const Case& c : cases) {
    HackOptions o = ParseHackOptions({"m", "--window", "-geometry", c.text}, nullptr);
    ASSERT_TRUE(o.error.empty()) << c.text << ": " << o.error;
    // The geometry is optional and is dereferenced in the checks that follow.
    ASSERT_TRUE(o.geometry) << c.text;
    EXPECT_EQ(o.geometry->width, c.width) << c.text;
    EXPECT_EQ(o.geometry->height, c.height) << c.text;
    EXPECT_EQ(o.geometry->x, c.x) << c.text;
    EXPECT_EQ(o.geometry->y, c.y) << c.text;
    EXPECT_EQ(o.geometry->fromRight, c.fromRight) << c.text;
    EXPECT_EQ(o.geometry->fromBottom, c.fromBottom) << c.text;
    EXPECT_EQ(o.warnings.size(), c.warned ? 1u : 0u) << c.text;
    EXPECT_EQ(o.run.mode, shell::SaverMode::Test) << c.text;
  }
}

TEST(HackOptions, WindowIdsInBothNotations) {
  // All three spellings are the same number: 0x1E00003 is 30 * 1048576 + 3 = 31457283.
  EXPECT_EQ(linuxos::ParseWindowId("0x1E00003"), 0x1E00003ul);
  EXPECT_EQ(linuxos::ParseWindowId("0X1e00003"), 0x1E00003ul);
  EXPECT_EQ(linuxos::ParseWindowId("31457283"), 31457283ul);
  EXPECT_FALSE(linuxos::ParseWindowId(""));
  // A leading blank or plus sign, which strtoul would skip, is refused.
  EXPECT_FALSE(linuxos::ParseWindowId(" 12"));
  EXPECT_FALSE(linuxos::ParseWindowId("+12"));
}

// The settings table's options stay the saver's (its own parser takes them)
// and the usage text names each with the ends of its range.
TEST(HackOptions, SettingOptionsAreTheSaversAndInTheUsage) {
  const std::string usage = linuxos::UsageText();
  for (const settings::SettingSpec& s : settings::kSettings) {
    // A setting without an option name cannot be given on the command line, so there is nothing to
    // check.
    if (!s.option) continue;
    std::vector<std::string> names = {s.option};
    if (s.offOption) names.push_back(s.offOption);
    for (const std::string& name : names) {
      // The option is passed without a value even where it takes one: ParseHackOptions only hands
      // it on, and the value is left to the saver's parser.
      HackOptions o = ParseHackOptions({"m", "-root", "--" + name}, nullptr);
      EXPECT_TRUE(o.error.empty()) << name << ": " << o.error;
      EXPECT_EQ(o.saverArguments, std::vector<std::string>{"--" + name});
    }
    // The line break ties the match to the start of a line, and the comma or blank after the name
    // keeps it from matching a longer option that begins the same way.
    const size_t at = usage.find("\n  --" + std::string(s.option) + (s.IsSwitch() ? "," : " "));
    ASSERT_NE(at, std::string::npos) << s.option;
    // The match starts at the line break, so the line itself begins at at + 1. With breaks at 10
    // and 50 the length is 50 - 10 - 1 = 39, characters 11 to 49.
    const std::string line = usage.substr(at + 1, usage.find('\n', at + 1) - at - 1);
    if (s.IsSwitch()) {
      // Each entry that counts as a switch must have an offOption, since it is appended here
      // without a check for null.
      EXPECT_NE(line.find(std::string("--") + s.offOption), std::string::npos) << line;
    } else {
      // Blanks on both sides keep a low end of 0 from being found inside a number such as 10.
      EXPECT_NE(line.find(" " + std::to_string(s.OptionLow()) + " "), std::string::npos) << line;
      EXPECT_NE(line.find(" " + std::to_string(s.OptionHigh())), std::string::npos) << line;
    }
  }
}

}  // namespace
