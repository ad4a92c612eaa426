// The saver's command line as the system hands it over: the program name,
// then "/" or "-" with a letter and maybe a window handle.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::SaverMode;

TEST(ParseArguments, SelectsTheModeAndHandle) {
  struct Case {
    const char* line;
    SaverMode mode;
    intptr_t parent;
  };
  const Case cases[] = {
      {nullptr, SaverMode::Config, 0},
      {"", SaverMode::Config, 0},
      {"marevia", SaverMode::Config, 0},
      {"marevia ", SaverMode::Config, 0},
      {"marevia settings please", SaverMode::Config, 0},
      {"\"C:\\Program Files\\Marevia 3D.scr\" /s", SaverMode::Full, 0},
      {"\"C:\\Program Files\\Marevia 3D.scr\" /p 77", SaverMode::Preview, 77},
      {"\"unterminated quote /t", SaverMode::Config, 0},
      {"m.scr /c:5678", SaverMode::Config, 5678},
      {"m.scr -C 12", SaverMode::Config, 12},
      {"m.scr /p", SaverMode::Preview, 0},
      {"m.scr /P123", SaverMode::Preview, 123},
      {"m.scr /a 9", SaverMode::PasswordChange, 9},
      {"m.scr /t", SaverMode::Test, 0},
      {"m.scr -T 42", SaverMode::Test, 0},
      {"m.scr -S", SaverMode::Full, 0},
      {"m.scr /x", SaverMode::Full, 0},
      {"m.scr /", SaverMode::Full, 0},
      {"m.scr -", SaverMode::Full, 0},
      {"m.scr /a", SaverMode::PasswordChange, 0},
      {"m.scr - /t", SaverMode::Full, 0},            // the first switch character decides
      {"m.scr words first /t", SaverMode::Test, 0},  // text before the switch is skipped
      {"\"C:\\a b\\m.scr\"/p 5", SaverMode::Preview, 5},
      {"m.scr /c:0x1F", SaverMode::Config, 0},      // decimal only: "0", no window
      {"m.scr /p -5", SaverMode::Preview, 5},
      {"m.scr /p 12ab34", SaverMode::Preview, 12},
      // Too large for any handle: none, never an overflow.
      {"m.scr /p 99999999999999999999999999", SaverMode::Preview, 0},
      {"m.scr /c:18446744073709551616", SaverMode::Config, 0},
  };
  for (const Case& c : cases) {
    intptr_t parent = -1;
    const std::string shown = c.line ? c.line : "(null)";
    EXPECT_EQ(shell::ParseArguments(c.line, &parent), c.mode) << shown;
    EXPECT_EQ(parent, c.parent) << shown;
  }
}

TEST(ParseArguments, LargestHandleIsKept) {
  const std::string max = std::to_string(INTPTR_MAX);
  intptr_t parent = 0;
  EXPECT_EQ(shell::ParseArguments(("m.scr /p " + max).c_str(), &parent), SaverMode::Preview);
  EXPECT_EQ(parent, INTPTR_MAX);
}

}  // namespace
