// Where the Linux saver's log goes: "Log File" in the settings (a path;
// relative to the state folder when not absolute), else marevia_log.html in
// $XDG_STATE_HOME (or ~/.local/state).
#pragma once
#include <string>

namespace linuxos {

std::string DefaultLogPath();

}  // namespace linuxos
