// The saver's run modes and the parse of its command line, as the operating
// system starts a screensaver: "/" or "-" and a letter, maybe a window handle.
#pragma once
#include <cstdint>

namespace shell {

enum class SaverMode : int { Config = 0, Preview = 1, Full = 2, Test = 3, PasswordChange = 4 };

// The whole command line, program name first. *parentWindow is the handle
// number given with c, p or a (0 when none).
SaverMode ParseArguments(const char* commandLine, intptr_t* parentWindow);

// The modes that open saver windows and draw the scene.
inline bool IsDrawingMode(SaverMode m) {
  return m == SaverMode::Preview || m == SaverMode::Full || m == SaverMode::Test;
}

}  // namespace shell
