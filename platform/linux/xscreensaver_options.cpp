#include "platform/linux/xscreensaver_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace linuxos {

std::optional<unsigned long> ParseWindowId(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return std::nullopt;
  errno = 0;
  char* end = nullptr;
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
  if (a.size() > 1 && a[0] == '-') return a.substr(1);
  return "";
}

// A switch of the saver's own: "/x..." or a one-letter "-x".
bool HasSaverSwitch(const std::vector<std::string>& args) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!a.empty() && a[0] == '/') return true;
    if (a.size() == 2 && a[0] == '-' && a[1] != '-') return true;
  }
  return false;
}

}  // namespace

HackOptions ParseHackOptions(const std::vector<std::string>& argv, const char* env) {
  HackOptions o;
  bool root = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    std::string name = i == 0 ? "" : OptionName(a);
    if (name == "root") {
      root = true;
    } else if (name == "window") {
      o.testWindow = true;
    } else if (name == "fps") {
      o.fps = true;
    } else if (name == "window-id" || name == "delay") {
      if (i + 1 >= argv.size()) {
        o.error = a + " needs a value";
        return o;
      }
      const std::string& v = argv[++i];
      if (name == "window-id") {
        o.window = ParseWindowId(v);
        if (!o.window) {
          o.error = "bad window id \"" + v + "\" (decimal or 0x hex)";
          return o;
        }
      } else {
        char* end = nullptr;
        errno = 0;
        long us = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || errno || *end != '\0' || us < 0 || us > 10000000) {
          o.error = "bad delay \"" + v + "\" (microseconds, 0 to 10000000)";
          return o;
        }
        o.frameSleepMs = uint32_t((us + 500) / 1000);
      }
    } else {
      o.saverArguments.push_back(a);
    }
  }
  // The daemon runs a hack with -root and its own window in the variable;
  // an explicit -window-id or -window wins over both, and the saver's own
  // switches over the variable alone.
  if (!o.window && !o.testWindow) {
    bool useEnv = env && *env && (root || !HasSaverSwitch(o.saverArguments));
    if (useEnv) {
      o.window = ParseWindowId(env);
      if (!o.window) {
        o.error = std::string("bad $XSCREENSAVER_WINDOW \"") + env + "\"";
        return o;
      }
    } else if (root) {
      o.rootWindow = true;
    }
  }
  // The chosen mode goes first, so that it wins over any switch of the
  // saver's own; the rest (the settings options) stays as written.
  if (o.testWindow)
    InsertModeSwitch(&o, "/t");
  else if (o.window)
    InsertModeSwitch(&o, "/p " + std::to_string(*o.window));
  return o;
}

void InsertModeSwitch(HackOptions* o, const std::string& modeSwitch) {
  if (o->saverArguments.empty()) o->saverArguments.push_back("marevia");
  o->saverArguments.insert(o->saverArguments.begin() + 1, modeSwitch);
}

std::string JoinCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  std::string program = argv.empty() ? "marevia" : argv[0];
  line = program.find(' ') != std::string::npos ? "\"" + program + "\"" : program;
  for (size_t i = 1; i < argv.size(); ++i) {
    line += ' ';
    line += argv[i];
  }
  return line;
}

}  // namespace linuxos
