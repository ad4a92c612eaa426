// xscreensaver's options as the Linux entry point applies them before the
// saver parses its own command line.
#include <gtest/gtest.h>

#include "platform/linux/xscreensaver_options.h"
#include "shell/command_line.h"

namespace {

using linuxos::HackOptions;
using linuxos::ParseHackOptions;

// One invocation and what must come of it. A null env means the variable is unset; window is the
// id read back from the finished line, 0 where the mode has none.
struct Case {
  std::vector<std::string> argv;
  const char* env;
  const char* line;  // the saver's command line
  shell::SaverMode mode;
  intptr_t window;
};

TEST(HackOptions, MapOntoTheSaverModes) {
  using M = shell::SaverMode;
  // Ids may come in as hex but leave in decimal: 0x2a00007 is 42 * 1048576 + 7 = 44040199. The
  // mode switch goes right after the program name, ahead of the arguments that are passed on.
  const Case cases[] = {
      {{"marevia", "-window-id", "0x2a00007"}, nullptr, "marevia /p 44040199", M::Preview, 44040199},
      {{"marevia", "--window-id", "1234"}, nullptr, "marevia /p 1234", M::Preview, 1234},
      {{"marevia", "-root"}, "0x400001", "marevia /p 4194305", M::Preview, 4194305},
      {{"marevia", "--root", "--speed", "5"}, "4194305", "marevia /p 4194305 --speed 5", M::Preview,
       4194305},
      // The daemon's variable alone, with nothing of the saver's own.
      {{"marevia"}, "0x400001", "marevia /p 4194305", M::Preview, 4194305},
      {{"marevia", "--mute"}, "0x400001", "marevia /p 4194305 --mute", M::Preview, 4194305},
      // An explicit id wins over the variable; -window over both.
      {{"marevia", "-window-id", "77", "-root"}, "0x400001", "marevia /p 77", M::Preview, 77},
      {{"marevia", "-window"}, "0x400001", "marevia /t", M::Test, 0},
      {{"marevia", "--window", "/s"}, nullptr, "marevia /t /s", M::Test, 0},
      // The saver's own switches stay as written, the variable then is not used.
      {{"marevia", "/s"}, "0x400001", "marevia /s", M::Full, 0},
      {{"marevia", "/p", "99"}, "0x400001", "marevia /p 99", M::Preview, 99},
      {{"marevia", "/c:5678"}, nullptr, "marevia /c:5678", M::Config, 5678},
      {{"marevia", "-S"}, nullptr, "marevia -S", M::Full, 0},
      {{"marevia"}, nullptr, "marevia", M::Config, 0},
      {{"/opt/my savers/marevia", "/t"}, nullptr, "\"/opt/my savers/marevia\" /t", M::Test, 0},
      // -delay and -fps are taken out; the rest is the saver's.
      {{"marevia", "-delay", "20000", "-fps", "/t"}, nullptr, "marevia /t", M::Test, 0},
  };
  // Each case runs through both parsers: the hack options become a line of text, and the saver's
  // own parser must read the expected mode and window back from it. A mismatch between the two
  // would show here even if each looked right alone.
  for (const Case& c : cases) {
    HackOptions o = ParseHackOptions(c.argv, c.env);
    // Stops at the first refused case, as its arguments would say nothing useful.
    ASSERT_TRUE(o.error.empty()) << c.line << ": " << o.error;
    std::string line = linuxos::JoinCommandLine(o.saverArguments);
    EXPECT_EQ(line, c.line);
    intptr_t parent = 0;
    EXPECT_EQ(shell::ParseArguments(line.c_str(), &parent), c.mode) << c.line;
    EXPECT_EQ(parent, c.window) << c.line;
  }
}

// With no id to be had from the arguments or the variable, only the root flag is set and the
// window stays unset. The mode switch is inserted afterwards, once an id is at hand, and -root
// itself is gone from the line.
TEST(HackOptions, RootWithoutTheVariableIsTheRealRoot) {
  HackOptions o = ParseHackOptions({"marevia", "-root"}, nullptr);
  EXPECT_TRUE(o.rootWindow);
  EXPECT_FALSE(o.window);
  linuxos::InsertModeSwitch(&o, "/p 1337");
  EXPECT_EQ(linuxos::JoinCommandLine(o.saverArguments), "marevia /p 1337");
}

// The option counts microseconds and the field whole milliseconds, so 25000 gives 25 and 10499
// gives 10.
TEST(HackOptions, DelaySetsTheFrameSleep) {
  EXPECT_EQ(ParseHackOptions({"m", "-delay", "0"}, nullptr).frameSleepMs, 0u);
  EXPECT_EQ(ParseHackOptions({"m", "--delay", "25000"}, nullptr).frameSleepMs, 25u);
  EXPECT_EQ(ParseHackOptions({"m", "-delay", "10499"}, nullptr).frameSleepMs, 10u);
  EXPECT_FALSE(ParseHackOptions({"m", "/s"}, nullptr).frameSleepMs);
  EXPECT_TRUE(ParseHackOptions({"m", "-fps"}, nullptr).fps);
}

// Covers a missing value, text, zero, a negative number, trailing characters, a bare prefix and
// numbers too large for 32 bits, such as 0x7fffffffff.
TEST(HackOptions, BadValuesAreRefusedWithAReason) {
  const std::vector<std::vector<std::string>> bad = {
      {"m", "-window-id"},          {"m", "-window-id", "abc"},  {"m", "-window-id", "0"},
      {"m", "-window-id", "-5"},    {"m", "-window-id", "12x"},  {"m", "-window-id", "0x"},
      {"m", "-window-id", "0x7fffffffff"}, {"m", "-delay"},      {"m", "-delay", "-1"},
      {"m", "-delay", "ten"},       {"m", "-delay", "99999999999"},
  };
  for (const auto& argv : bad) EXPECT_FALSE(ParseHackOptions(argv, nullptr).error.empty()) << argv.back();
  // A malformed variable is an error only where it would have to supply the window: with -root, or
  // with no arguments at all.
  EXPECT_FALSE(ParseHackOptions({"m", "-root"}, "junk").error.empty());
  EXPECT_FALSE(ParseHackOptions({"m"}, "junk").error.empty());
  // A variable left over from elsewhere does not stop the saver's own modes.
  EXPECT_TRUE(ParseHackOptions({"m", "/t"}, "junk").error.empty());
  // An empty variable selects no mode, unlike a malformed one, which is refused.
  EXPECT_FALSE(ParseHackOptions({"m"}, "").ChoseMode());
}

// The prefix and the digits may be in either case: 0x1E00003 is 30 * 1048576 + 3 = 31457283. The
// strtoul family would skip a leading blank or plus sign, so the last two checks pin down that
// such text is refused.
TEST(HackOptions, WindowIdsInBothNotations) {
  EXPECT_EQ(linuxos::ParseWindowId("0x1E00003"), 0x1E00003ul);
  EXPECT_EQ(linuxos::ParseWindowId("0X1e00003"), 0x1E00003ul);
  EXPECT_EQ(linuxos::ParseWindowId("31457283"), 31457283ul);
  EXPECT_FALSE(linuxos::ParseWindowId(""));
  EXPECT_FALSE(linuxos::ParseWindowId(" 12"));
  EXPECT_FALSE(linuxos::ParseWindowId("+12"));
}

}  // namespace
