// The saver's command line as the system hands it over: the program name,
// then "/" or "-" with a letter and maybe a window handle; and the same
// switches as a main's arguments.
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::SaverMode;

TEST(ParseCommandLine, SelectsTheModeAndHandle) {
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
      // 0x hex as X tools print window ids; a bare "0x" is the number 0.
      {"m.scr /c:0x1F", SaverMode::Config, 0x1F},
      {"m.scr /p 0x1a2B", SaverMode::Preview, 0x1A2B},
      {"m.scr /p 0x", SaverMode::Preview, 0},
      {"m.scr /p 0xg1", SaverMode::Preview, 0},
      {"m.scr /p 0x7fffffffffffffff", SaverMode::Preview, INTPTR_MAX},
      {"m.scr /p 0x8000000000000000", SaverMode::Preview, 0},
      {"m.scr /p -5", SaverMode::Preview, 5},
      {"m.scr /p 12ab34", SaverMode::Preview, 12},
      // Too large for any handle: none, never an overflow.
      {"m.scr /p 99999999999999999999999999", SaverMode::Preview, 0},
      {"m.scr /c:18446744073709551616", SaverMode::Config, 0},
  };
  for (const Case& c : cases) {
    const std::string shown = c.line ? c.line : "(null)";
    const shell::RunRequest run = shell::ParseCommandLine(c.line);
    EXPECT_EQ(run.mode, c.mode) << shown;
    EXPECT_EQ(run.parentWindow, c.parent) << shown;
    // The same switches as separate arguments, after a plain program name.
    if (!c.line || c.line[0] == '"') continue;
    std::vector<std::string> words;
    const std::string text = c.line;
    for (size_t at = text.find(' '); at != std::string::npos;) {
      const size_t next = text.find(' ', at + 1);
      words.push_back(text.substr(at + 1, next == std::string::npos ? next : next - at - 1));
      at = next;
    }
    const shell::RunRequest fromWords = shell::ParseArguments(words);
    EXPECT_EQ(fromWords.mode, c.mode) << shown << " as arguments";
    EXPECT_EQ(fromWords.parentWindow, c.parent) << shown << " as arguments";
  }
  EXPECT_EQ(shell::ParseArguments({}).mode, SaverMode::Config);
  EXPECT_EQ(shell::ParseArguments({"/p", "123"}).parentWindow, 123);
  // Messages name the handle as it was written.
  EXPECT_EQ(shell::ParseArguments({"/p", "0x01F"}).parentText, "0x01F");
  EXPECT_EQ(shell::ParseCommandLine("m.scr /p:0042").parentText, "0042");
}

TEST(ParseCommandLine, LargestHandleIsKept) {
  const std::string max = std::to_string(INTPTR_MAX);
  const shell::RunRequest run = shell::ParseCommandLine(("m.scr /p " + max).c_str());
  EXPECT_EQ(run.mode, SaverMode::Preview);
  EXPECT_EQ(run.parentWindow, INTPTR_MAX);
}

}  // namespace
