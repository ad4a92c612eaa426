// The stored names of the per-monitor screen settings, each written once
// here: what the settings dialog's choices and a mode that worked save, and
// the start reads back.
#pragma once
#include <cstddef>
#include <cstdio>

namespace shell::screen_values {

// Under the application key.
inline constexpr char kAllScreensSame[] = "AllScreensSame";
// Under a monitor's subkey.
inline constexpr char kLeaveBlack[] = "Leave Black";
inline constexpr char kDisableHardware[] = "Disable Hardware";
inline constexpr char kWidth[] = "Width";
inline constexpr char kHeight[] = "Height";
inline constexpr char kFormat[] = "Format";
inline constexpr char kAdapterId[] = "Adapter ID";

// The subkey of monitor `monitor` (counted from 1) under the application key.
inline void MonitorKeyPath(char* out, size_t size, const char* appPath, unsigned monitor) {
  std::snprintf(out, size, "%s\\Screen %u", appPath, monitor);
}

}  // namespace shell::screen_values
