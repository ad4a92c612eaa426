// The saver's run modes and the parse of its command line, as the operating
// system starts a screensaver: "/" or "-" and a letter, maybe a window handle.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

enum class SaverMode : int { Config = 0, Preview = 1, Full = 2, Test = 3, PasswordChange = 4 };

// What the saver is started to do. parentWindow is the handle number given
// with c, p or a (0 when none), decimal or 0x hex; parentText is that number
// as written, for messages.
struct RunRequest {
  SaverMode mode = SaverMode::Config;
  intptr_t parentWindow = 0;
  std::string parentText;
};

// The whole command line, program name first, as GetCommandLineA gives it.
RunRequest ParseCommandLine(const char* commandLine);
// The arguments after the program name one by one, as a main's argv holds
// them: the switch may span two ("/p" "123").
RunRequest ParseArguments(const std::vector<std::string>& arguments);

// The modes that open saver windows and draw the scene.
inline bool IsDrawingMode(SaverMode m) {
  return m == SaverMode::Preview || m == SaverMode::Full || m == SaverMode::Test;
}

}  // namespace shell
