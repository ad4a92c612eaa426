// The saver's command line: "/" or "-" and a mode letter, with an optional
// window handle number.
#pragma once
#include <cstdint>

namespace win32 {

enum class SaverMode { Config = 0, Preview = 1, Full = 2, Test = 3, PasswordChange = 4 };

// The full command line as GetCommandLineA gives it, program name first.
// parentWindow is 0 unless c, p or a is followed by a number.
SaverMode ParseArguments(const char* commandLine, intptr_t* parentWindow);

}  // namespace win32
