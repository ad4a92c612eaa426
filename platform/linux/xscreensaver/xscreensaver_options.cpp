/*
 * Turns the argument list and the value of $XSCREENSAVER_WINDOW into one HackOptions.
 * ParseHackOptions walks the arguments once, puts what belongs to the saver aside in
 * saverArguments, and only after the walk settles which window or mode wins and writes it to run.
 * An option it can't take ends the walk with a text in error, while a value moved into its range
 * just adds a warning. ReportCommandLine then turns error, help and warnings into output and an
 * exit status. No display is open yet: even the geometry is read as plain text.
 */
#include "platform/linux/xscreensaver/xscreensaver_options.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/linux/xscreensaver/option_number.h"
#include "settings/settings_table.h"

namespace linuxos {

// strtoull itself would take a sign or a leading space, and would turn "-1" into a huge number, so
// these are refused first.
std::optional<unsigned long> ParseWindowId(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  // strtoull sets errno on overflow but never clears it, so an old error would make a good id look
  // bad.
  errno = 0;
  char* end = nullptr;
  // Base 0 would read "010" as octal 8; here it is decimal 10, and "0x1a" is 26. A bare "0x" stays
  // at base 10, stops at the x and is refused.
  int base = (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) ? 16 : 10;
  unsigned long long v = std::strtoull(text.c_str(), &end, base);
  // X ids are 29 bits; 0 is None.
  if (errno || !end || *end != '\0' || v == 0 || v > 0x1FFFFFFFull) return std::nullopt;
  return static_cast<unsigned long>(v);
}

namespace {

// "-name" or "--name" -> "name"; anything else -> "".
std::string OptionName(const std::string& a) {
  if (a.size() > 2 && a[0] == '-' && a[1] == '-') return a.substr(2);
  // A bare "--" would come out of this line as "-", so ParseHackOptions deals with it before
  // asking for a name.
  if (a.size() > 1 && a[0] == '-') return a.substr(1);
  return "";
}

// A switch of the saver's own: "/x...", or a dash, one letter and nothing,
// a colon or a number after it ("-s", "-p123", "-c:5678").
bool IsSaverSwitch(const std::string& a) {
  if (!a.empty() && a[0] == '/') return true;
  // isalpha and isdigit are undefined for negative values, which a char above 127 can be, hence
  // the casts.
  if (a.size() < 2 || a[0] != '-' || !std::isalpha(static_cast<unsigned char>(a[1]))) return false;
  // With size 2 ruled out first, a[2] is there to read. "-p123" passes, "-speed" fails on its "p"
  // and is left to the named options.
  return a.size() == 2 || a[2] == ':' || std::isdigit(static_cast<unsigned char>(a[2]));
}

bool HasSaverSwitch(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (IsSaverSwitch(a)) return true;
  return false;
}

// Ten seconds. The usage text and the refusal of a bad -delay spell the same limit by hand, so all
// three change together.
constexpr int64_t kMaxDelayUs = 10000000;
constexpr int kMinWindowSide = 16, kMaxWindowSide = 16384;

// Empty unless both sides are given: "+10+20" alone is refused by the caller. Sides out of range
// are moved and warned about instead.
std::optional<WindowGeometry> ReadGeometry(const std::string& text, std::vector<std::string>* warnings) {
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
  int flags = XParseGeometry(text.c_str(), &x, &y, &w, &h);
  if ((flags & (WidthValue | HeightValue)) != (WidthValue | HeightValue)) return std::nullopt;
  WindowGeometry g;
  auto side = [](unsigned v) { return int(std::clamp<unsigned>(v, kMinWindowSide, kMaxWindowSide)); };
  g.width = side(w);
  g.height = side(h);
  // A side that changed in the clamp was out of range: "8x20000" becomes 16x16384, with one
  // warning for both sides.
  if (unsigned(g.width) != w || unsigned(g.height) != h)
    warnings->push_back("-geometry " + text + ": sides are " + std::to_string(kMinWindowSide) + " to " +
                        std::to_string(kMaxWindowSide) + "; using " + std::to_string(g.width) + "x" +
                        std::to_string(g.height));
  // x and y stay empty when no place was given, which is not the same as 0. The flag is needed
  // beside the number, since "-0" and "+0" both give 0 but mean opposite edges.
  if (flags & XValue) {
    g.x = x;
    g.fromRight = flags & XNegative;
  }
  if (flags & YValue) {
    g.y = y;
    g.fromBottom = flags & YNegative;
  }
  return g;
}

// An option of the settings table (either of a switch's two).
bool IsSettingOption(const std::string& name) {
  // Either name of a setting may be null, and comparing a std::string with a null pointer is
  // undefined, so each is tested first.
  for (const settings::SettingSpec& s : settings::kSettings)
    if ((s.option && name == s.option) || (s.offOption && name == s.offOption)) return true;
  return false;
}

}  // namespace

const char* UsageText() {
  return "usage: marevia [options]\n"
         "\n"
         "The underwater scene, as an xscreensaver hack or on its own.\n"
         "\n"
         "Where it draws:\n"
         "  --root                 on the root window, or in $XSCREENSAVER_WINDOW\n"
         "  --window               in a window of its own\n"
         "  --window-id ID         inside the X window ID (decimal or 0x hex)\n"
         "  --geometry WxH[+X+Y]   size and place of the --window window\n"
         "  --display NAME         the X display (default $DISPLAY)\n"
         "  /s  /t  /p ID  /c      full screen, test window, preview, settings dialog\n"
         "\n"
         "On Wayland (used when $WAYLAND_DISPLAY is set and $DISPLAY is not):\n"
         "  /s                     every output, until a key, a click or a mouse move;\n"
         "                         for an idle daemon: swayidle timeout 300 'marevia /s'\n"
         "  --background           every output, behind the windows, silent unless\n"
         "                         --sound; ends on SIGTERM (lockers, live wallpaper)\n"
         "  --wayland              Wayland even when $DISPLAY is set\n"
         "\n"
         "For this run only (the settings file keeps its values):\n"
         "  --speed N              1 to 9\n"
         "  --brightness N         caustic light, 1 (off) to 9\n"
         "  --volume N             surf volume, 0 (30 dB down) to 100\n"
         "  --balance N            0 left, 50 centre, 100 right\n"
         "  --mute, --sound        the surf off or on\n"
         "  --delay USEC           pause between frames, 0 to 10000000 (default 10000)\n"
         "  --fps                  frame rate and device at the top left\n"
         "  --help                 this text\n"
         "\n"
         "Options take one dash or two. See marevia(6).\n";
}

int ReportCommandLine(const HackOptions& options, const std::string& settingsError,
                      const std::vector<std::string>& warnings) {
  // One error is shown, and the settings' own comes first. It also wins over -help, which is
  // looked at further down.
  const std::string& error = settingsError.empty() ? options.error : settingsError;
  if (!error.empty()) {
    std::fprintf(stderr, "marevia: %s\n%s", error.c_str(), UsageText());
    return 1;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  // Reached only when the run goes on; after an error or -help the warnings are not printed.
  for (const std::string& w : warnings) std::fprintf(stderr, "marevia: %s\n", w.c_str());
  for (const std::string& w : options.warnings) std::fprintf(stderr, "marevia: %s\n", w.c_str());
  return -1;
}

// argv[0] is skipped as the program name. When error or help is set the function has returned
// early and run holds its default, so look at those two first.
HackOptions ParseHackOptions(const std::vector<std::string>& argv, const char* env) {
  HackOptions o;
  bool root = false;
  std::string windowText;  // the window id as given, for messages
  auto refuse = [&o](const std::string& text) {
    o.error = "unknown option " + text;
    return o;
  };
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (a == "--") {  // the rest is the saver's, as written
      // The "--" goes along with the rest, and nothing after it is read here, not even -help.
      o.saverArguments.insert(o.saverArguments.end(), argv.begin() + long(i), argv.end());
      break;
    }
    std::string name = OptionName(a);
    // Tested before the saver's switches, because "-h" has their shape. It ends the walk, so
    // "-help -nonsense" shows the usage while "-nonsense -help" is refused.
    if (name == "h" || name == "help") {
      o.help = true;
      return o;
    }
    // The setting options (setting_overrides.h) are taken out before; seen
    // here (a test, the fuzzer) they stay the saver's as written.
    const bool setting = IsSettingOption(name);
    // A word without a dash has no name and lands here too, which keeps the "123" of "-p 123" next
    // to its switch.
    if (name.empty() || setting || IsSaverSwitch(a)) {
      o.saverArguments.push_back(a);
    } else if (name == "root") {
      // Only noted for now: whether it means the real root or the daemon's window depends on the
      // variable and on options still to come.
      root = true;
    } else if (name == "window") {
      o.testWindow = true;
    } else if (name == "fps") {
      o.fps = true;
    } else if (name == "wayland") {
      o.wayland = true;
    } else if (name == "background") {
      o.background = true;
    } else if (name == "window-id" || name == "delay" || name == "geometry" || name == "display") {
      // The next argument is the value whatever it looks like: "-geometry -fps" reads "-fps" as a
      // geometry and is refused.
      if (i + 1 >= argv.size()) return refuse(a + " without its value");
      const std::string& v = argv[++i];
      if (name == "window-id") {
        o.window = ParseWindowId(v);
        windowText = v;
        if (!o.window) return refuse(a + " " + v + " (a window id: decimal or 0x hex)");
      } else if (name == "delay") {
        std::optional<OptionNumber> us = ReadOptionNumber(v, 0, kMaxDelayUs);
        if (!us) return refuse(a + " " + v + " (microseconds, 0 to 10000000)");
        if (us->adjusted) o.warnings.push_back(AdjustedWarning(a, v, 0, kMaxDelayUs, us->value));
        // Rounded to the nearest millisecond: 10000 gives 10, 1499 gives 1, and 499 gives 0.
        o.frameSleepMs = uint32_t((us->value + 500) / 1000);
      } else if (name == "geometry") {
        o.geometry = ReadGeometry(v, &o.warnings);
        if (!o.geometry) return refuse(a + " " + v + " (WIDTHxHEIGHT, then +X+Y if wanted)");
      } else {
        o.display = v;
      }
    } else {
      return refuse(a);
    }
  }
  // The daemon runs a hack with -root and its own window in the variable;
  // an explicit -window-id or -window wins over both, and the saver's own
  // switches over the variable alone.
  if (!o.window && !o.testWindow) {
    // With "/s" alone the variable is ignored and the switch decides; with "-root /s" the
    // variable's window is used. An empty variable counts as unset.
    bool useEnv = env && *env && (root || !HasSaverSwitch(o.saverArguments));
    if (useEnv) {
      o.window = ParseWindowId(env);
      windowText = env;
      if (!o.window) {
        o.error = std::string("bad $XSCREENSAVER_WINDOW \"") + env + "\"";
        return o;
      }
    } else if (root) {
      o.rootWindow = true;
    }
  }
  // Tested after the variable has been applied, so a window taken from $XSCREENSAVER_WINDOW rules
  // out --background as well.
  if (o.background && (o.window || o.rootWindow || o.testWindow)) {
    o.error = "--background draws on the outputs of a Wayland session, in no window";
    return o;
  }
  // A mode chosen here wins over any switch of the saver's own.
  if (o.background)
    o.run = {shell::SaverMode::Full, 0, {}};
  else if (o.testWindow)
    o.run = {shell::SaverMode::Test, 0, {}};
  else if (o.window)
    o.run = {shell::SaverMode::Preview, intptr_t(*o.window), windowText};
  else if (o.rootWindow)
    o.run = {shell::SaverMode::Preview, 0, {}};
  else
    o.run = shell::ParseArguments(o.saverArguments);
  // Switches that lost to a chosen mode are still in saverArguments but have no say in run:
  // "-window /s" runs the test window.
  return o;
}

}  // namespace linuxos
