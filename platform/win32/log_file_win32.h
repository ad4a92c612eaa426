// Where the Windows saver's log goes: the fixed path in the root of drive C
// (opening it may fall back to %LOCALAPPDATA%\Marevia).
#pragma once
#include <string>

namespace win {

std::string DefaultLogPath();

}  // namespace win
