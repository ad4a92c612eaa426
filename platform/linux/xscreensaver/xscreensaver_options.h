// The options xscreensaver hands a hack (-root, -window, -window-id ID,
// -delay USEC, -fps, -geometry, -display, -help, one or two dashes, and
// $XSCREENSAVER_WINDOW), applied before the saver parses its own command
// line: a window to draw into becomes the preview switch with that window,
// -window the test switch. The saver's own switches ("/s", "-p 123",
// "-c:5678") reach its parser as written; any other option is refused, as a
// stock hack refuses it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace linuxos {

// -geometry WxH[+X+Y]: the size of the window and, when given, its place
// (a negative offset counts from the right or bottom edge).
struct WindowGeometry {
  int width = 0, height = 0;
  std::optional<int> x, y;
  bool fromRight = false, fromBottom = false;
};

struct HackOptions {
  std::vector<std::string> saverArguments;  // the saver's command line, program name first
  bool rootWindow = false;                  // -root without $XSCREENSAVER_WINDOW: the real root
  std::optional<unsigned long> window;      // the window to draw into
  bool testWindow = false;                  // -window
  std::optional<uint32_t> frameSleepMs;     // from -delay
  bool fps = false;                         // draw the frame status over the scene
  std::optional<WindowGeometry> geometry;   // of the -window / test window
  std::optional<std::string> display;       // -display NAME
  bool help = false;                        // -h, -help: the usage text, nothing else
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

// Puts the saver switch of the chosen mode ("/t", "/p ID") first after the
// program name (main does it for -root once it knows the root window).
void InsertModeSwitch(HackOptions* options, const std::string& modeSwitch);

// A window id as xscreensaver writes it: decimal or 0x hex, nothing after it.
std::optional<unsigned long> ParseWindowId(const std::string& text);

// The command line the saver parses: the program name (quoted when it has a
// space), then the arguments, as the system hands a screensaver its line.
std::string JoinCommandLine(const std::vector<std::string>& argv);

}  // namespace linuxos
