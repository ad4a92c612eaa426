// The options xscreensaver hands a hack (-root, -window, -window-id ID,
// -delay USEC, -fps, one or two dashes, and $XSCREENSAVER_WINDOW), applied
// before the saver parses its own command line: a window to draw into
// becomes the preview switch with that window, -window the test switch.
// Everything else reaches the saver's parser as written.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxos {

struct HackOptions {
  std::vector<std::string> saverArguments;  // the saver's command line, program name first
  bool rootWindow = false;                  // -root without $XSCREENSAVER_WINDOW: the real root
  std::optional<unsigned long> window;      // the window to draw into
  bool testWindow = false;                  // -window
  std::optional<uint32_t> frameSleepMs;     // from -delay
  bool fps = false;                         // accepted, nothing drawn for it
  std::string error;                        // non-empty: refuse to start, with this text
  // Whether any of these options chose the run mode.
  bool ChoseMode() const { return rootWindow || window || testWindow; }
};

// env is the value of $XSCREENSAVER_WINDOW (null when unset).
HackOptions ParseHackOptions(const std::vector<std::string>& argv, const char* env);

// Puts the saver switch of the chosen mode ("/t", "/p ID") first after the
// program name (main does it for -root once it knows the root window).
void InsertModeSwitch(HackOptions* options, const std::string& modeSwitch);

// A window id as xscreensaver writes it: decimal or 0x hex, nothing after it.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// The command line the saver parses: the program name (quoted when it has a
// space), then the arguments, as the system hands a screensaver its line.
std::string JoinCommandLine(const std::vector<std::string>& argv);

}  // namespace linuxos
