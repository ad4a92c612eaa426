/*
 * Turns the command line into SnapshotOptions and those into the MomentOptions a drawing run
 * takes. Parsing checks each value's text and range as it is read and reports the first problem as
 * a message, so the conversion afterwards checks nothing again. A stop request travels separately:
 * a signal handler or another thread stores a number in one atomic, the progress callback sees it
 * and returns false, and the exit status is computed from the same number. The callback takes the
 * run's length from the MomentOptions, so it is attached after the conversion.
 */
#include "app/snapshot_options.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace app {
using settings::Setting;
using settings::SettingSpec;
using settings::SpecOf;

const char kSnapshotUsage[] =
    "usage: marevia-snapshot --time T --size WxH [--seed N] [--view center|left|right]\n"
    "                        [--brightness B] [--speed S] [--sway S] [--water frames|moment]\n"
    "                        --out FILE.png\n";

namespace {

// Decimal digits only: strtoul would skip blanks and wrap " -1" around.
bool ParseUnsigned(const char* text, uint32_t min, uint32_t max, uint32_t* value) {
  if (!(*text >= '0' && *text <= '9')) return false;
  char* end = nullptr;
  errno = 0;
  // Parsed in 64 bits and compared before narrowing: 4294967297 is refused here, where a cast to
  // 32 bits first would have made it 1.
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (errno || *end || v < min || v > max) return false;
  *value = uint32_t(v);
  return true;
}

bool ParseTime(const char* text, double* value) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // Written so that NaN fails too.
  if (errno || end == text || *end || !(v >= 0 && v <= kMaxSnapshotTime)) return false;
  *value = v;
  return true;
}

// Splits at the first x: "640x480" gives 640 and 480. "640x" fails on the empty height and
// "640x480x2" on the characters left after 480. The width may already be stored when the height
// fails.
bool ParseSize(const char* text, uint32_t* w, uint32_t* h) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  const std::string width(text, x);
  return ParseUnsigned(width.c_str(), 1, kMaxSnapshotEdge, w) &&
         ParseUnsigned(x + 1, 1, kMaxSnapshotEdge, h);
}

// Seconds, or the shared record's form: 0x and the float's bits in hex.
bool ParseSway(const char* text, float* value) {
  float v = 0;
  // Tested before strtof, which would itself read 0x42c80000 as a hexadecimal number of about 1.1
  // billion; as float bits it is 100.
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    const size_t digits = std::strlen(text + 2);
    // FormatSharedScene writes the bits without leading zeros, so fewer than eight digits are
    // valid. More than eight would push the first ones out of the 32-bit value.
    if (digits < 1 || digits > 8) return false;
    uint32_t bits = 0;
    for (const char* p = text + 2; *p; ++p) {
      const char c = *p;
      const int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
      if (d < 0) return false;
      bits = bits << 4 | uint32_t(d);
    }
    std::memcpy(&v, &bits, sizeof v);
  } else {
    char* end = nullptr;
    errno = 0;
    v = std::strtof(text, &end);
    if (errno || end == text || *end) return false;
  }
  if (!(v >= 0 && v <= 200)) return false;  // NaN too
  *value = v;
  return true;
}

// The parser's last branch takes whatever no earlier branch matched as --out, so a name added here
// needs its own branch there.
bool KnownOption(const std::string& a) {
  for (const char* name : {"--time", "--size", "--seed", "--view", "--brightness", "--speed",
                           "--sway", "--water", "--out"}) {
    if (a == name) return true;
  }
  return false;
}

}  // namespace

// A repeated option overwrites the earlier value. The argument after an option is its value even
// if it starts with dashes: "--out --seed" names a file "--seed". After a failure *o may be partly
// filled.
bool ParseSnapshotOptions(int argc, const char* const* argv, SnapshotOptions* o,
                          std::string* error) {
  *o = SnapshotOptions();
  // Time needs a flag because 0 is both its default and a valid request.
  bool haveTime = false, haveSize = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i] ? argv[i] : "";
    if (!KnownOption(a)) {
      *error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= argc || !argv[i + 1]) {
      *error = "missing value after " + a;
      return false;
    }
    const char* v = argv[++i];
    uint32_t n = 0;
    if (a == "--time") {
      if (!ParseTime(v, &o->time)) {
        *error = "--time wants seconds from 0 to 86400";
        return false;
      }
      haveTime = true;
    } else if (a == "--size") {
      if (!ParseSize(v, &o->width, &o->height)) {
        *error = "--size wants WxH, each 1 to 8192";
        return false;
      }
      haveSize = true;
    } else if (a == "--seed") {
      if (!ParseUnsigned(v, 0, 0xFFFFFFFFu, &o->seed)) {
        *error = "--seed wants a number from 0 to 4294967295";
        return false;
      }
    } else if (a == "--view") {
      const std::string s = v;
      // These numbers are cast straight to scene::ViewKind in ToMomentOptions, so they must stay
      // equal to that enum's values.
      if (s == "right") o->viewKind = 0;
      else if (s == "left") o->viewKind = 1;
      else if (s == "center") o->viewKind = 2;
      else {
        *error = "--view wants center, left or right";
        return false;
      }
    } else if (a == "--sway") {
      float sway = 0;
      if (!ParseSway(v, &sway)) {
        *error = "--sway wants seconds from 0 to 200 (or 0x and the record's hex bits)";
        return false;
      }
      o->sway = sway;
    } else if (a == "--water") {
      const std::string s = v;
      if (s != "frames" && s != "moment") {
        *error = "--water wants frames or moment";
        return false;
      }
      o->waterFromMoment = s == "moment";
    } else if (a == "--brightness" || a == "--speed") {
      // Limits come from the settings table, so the check and the message follow a changed range.
      const SettingSpec& spec = SpecOf(a == "--speed" ? Setting::DorodurSpeed : Setting::CausticLighting);
      if (!ParseUnsigned(v, uint32_t(spec.low), uint32_t(spec.high), &n)) {
        *error = a + " wants " + std::to_string(spec.low) + " to " + std::to_string(spec.high);
        return false;
      }
      (a == "--speed" ? o->speed : o->brightness) = int(n);
    } else {  // --out
      if (!*v) {
        *error = "--out wants a file name";
        return false;
      }
      o->out = v;
    }
  }
  if (!haveTime || !haveSize || o->out.empty()) {
    *error = "--time, --size and --out are required";
    return false;
  }
  return true;
}

MomentOptions ToMomentOptions(const SnapshotOptions& options) {
  MomentOptions m;
  m.time = options.time;
  m.seed = options.seed;
  m.view = scene::ViewKind(options.viewKind);
  m.brightness = options.brightness;
  m.speed = options.speed;
  m.sway = options.sway;
  m.waterFromMoment = options.waterFromMoment;
  return m;
}

namespace {
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is set from signal handlers");
}  // namespace

// A signal that isn't positive is stored as 2, since 0 would read as no stop requested. A later
// request replaces an earlier one.
void RequestSnapshotStop(int signal) { g_stopSignal.store(signal > 0 ? signal : 2); }
int SnapshotStopSignal() { return g_stopSignal.load(); }
// Meaningful only once a stop was requested: signal 2 gives 130, while no signal would give 128.
// The mask keeps the result within 128 to 255.
int SnapshotStopStatus() { return 128 + (g_stopSignal.load() & 0x7F); }

void AttachSnapshotProgress(MomentOptions* m) {
  const double total = m->time;
  const bool report = total > 60;
  if (report) std::fprintf(stderr, "marevia-snapshot: simulating %.0f s of the scene\n", total);
  auto last = std::chrono::steady_clock::now();
  // Captures by value, so the callback doesn't depend on m or this function's locals afterwards;
  // mutable lets it move its own last-report time forward.
  m->progress = [report, total, last](uint32_t done, uint32_t frames) mutable {
    // Checked ahead of the report test, so short runs that print nothing can be stopped too.
    if (g_stopSignal.load()) return false;
    if (!report) return true;
    const auto now = std::chrono::steady_clock::now();
    // Comes before the one-second limit so the final message is never held back. It also keeps 0
    // of 0 frames away from the division below.
    if (done == frames) {
      std::fprintf(stderr, "marevia-snapshot: simulated %.0f s, drawing\n", total);
    } else if (now - last >= std::chrono::seconds(1)) {
      last = now;
      // Each step counts as 0.01 s: 6000 steps done print as 60 s.
      std::fprintf(stderr, "marevia-snapshot: %.0f of %.0f s (%u%%)\n", done * 0.01, total,
                   unsigned(uint64_t(done) * 100 / frames));
    }
    return true;
  };
}

}  // namespace app
