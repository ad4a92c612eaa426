// The options xscreensaver hands a hack (-root, -window, -window-id ID,
// -delay USEC, -fps, -geometry, -display, -help, one or two dashes, and
// $XSCREENSAVER_WINDOW), the Wayland ones (--wayland, --background), and the
// run they come to: a window to draw into is
// the preview of that window, -window the test window; otherwise the saver's
// own switches ("/s", "-p 123", "-c:5678") choose, as written. Any other
// option is refused, as a stock hack refuses it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_line.h"

namespace linuxos {

// -geometry WxH[+X+Y]: the size of the window and, when given, its place
// (a negative offset counts from the right or bottom edge).
struct WindowGeometry {
  int width = 0, height = 0;
  std::optional<int> x, y;
  bool fromRight = false, fromBottom = false;
};

struct HackOptions {
  std::vector<std::string> saverArguments;  // the saver's own, after the program name
  // What to run; for -root alone the preview of the root window, whose id
  // main fills in once the display is open.
  shell::RunRequest run;
  bool rootWindow = false;                  // -root without $XSCREENSAVER_WINDOW: the real root
  std::optional<unsigned long> window;      // the window to draw into
  bool testWindow = false;                  // -window
  std::optional<uint32_t> frameSleepMs;     // from -delay
  bool fps = false;                         // draw the frame status over the scene
  std::optional<WindowGeometry> geometry;   // of the -window / test window
  std::optional<std::string> display;       // -display NAME
  bool help = false;                        // -h, -help: the usage text, nothing else
  bool wayland = false;                     // --wayland: Wayland even where $DISPLAY is set
  bool background = false;                  // --background: full screen behind the windows
  std::vector<std::string> warnings;        // values moved into their range
  std::string error;                        // non-empty: refuse to start, with this text
  // Whether any of these options chose the run mode.
  bool ChoseMode() const { return rootWindow || window || testWindow; }
};

// env is the value of $XSCREENSAVER_WINDOW (null when unset).
HackOptions ParseHackOptions(const std::vector<std::string>& argv, const char* env);

// What -help prints (and a refused option shows on stderr).
const char* UsageText();

// Tells the user what the command line came to: each warning on stderr;
// settingsError or options.error with the usage on stderr (status 1); the
// usage on stdout for -help (status 0). -1: go on and run.
int ReportCommandLine(const HackOptions& options, const std::string& settingsError,
                      const std::vector<std::string>& warnings);

// A window id as xscreensaver writes it: decimal or 0x hex, nothing after it.
std::optional<unsigned long> ParseWindowId(const std::string& text);

}  // namespace linuxos
