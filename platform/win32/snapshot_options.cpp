/*
 * Turns the command line into a SnapshotOptions, starting from its defaults and stopping at the
 * first error with a message. Arguments are read as name and value pairs, each value is
 * range-checked as it is parsed, and the required options are checked once the loop is done. When
 * an option is repeated, the last value counts.
 */
#include "platform/win32/snapshot_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace win32 {

const char kSnapshotUsage[] =
    "usage: marevia-snapshot --time T --size WxH [--seed N] [--view center|left|right]\n"
    "                        [--brightness B] [--speed S] --out FILE.png\n";

namespace {

bool ParseUnsigned(const char* text, uint32_t max, uint32_t* value) {
  // Digits only: strtoull would skip blanks and wrap " -1" around.
  if (!text || !(*text >= '0' && *text <= '9')) return false;
  char* end = nullptr;
  // strtoull reports overflow through errno alone and does not clear it on success, so an old
  // error would otherwise reject a good number.
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  // A nonzero *end means trailing characters, as in "12a".
  if (errno || *end || v > max) return false;
  *value = uint32_t(v);
  return true;
}

// Unlike ParseUnsigned this accepts leading blanks and a sign; the range check then decides.
bool ParseInt(const char* text, int min, int max, int* value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end || v < min || v > max) return false;
  *value = int(v);
  return true;
}

// Splits at the first 'x': "640x480" gives 640 and 480, while "640x480x2" fails because "480x2" is
// not all digits. Each edge must be 1 to 8192.
bool ParseSize(const char* text, uint32_t* w, uint32_t* h) {
  const char* x = text ? std::strchr(text, 'x') : nullptr;
  if (!x) return false;
  std::string width(text, x);
  constexpr uint32_t kMaxEdge = 8192;
  return ParseUnsigned(width.c_str(), kMaxEdge, w) && ParseUnsigned(x + 1, kMaxEdge, h) &&
         *w > 0 && *h > 0;
}

}  // namespace

bool ParseSnapshotOptions(int argc, const char* const* argv, SnapshotOptions* o,
                          std::string* error) {
  *o = SnapshotOptions();
  bool haveTime = false, haveSize = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    // No option stands alone, so an unknown name in last place is reported as lacking a value.
    if (!value) {
      *error = "missing value after " + name;
      return false;
    }
    ++i;
    bool ok = true;
    if (name == "--time") {
      char* end = nullptr;
      errno = 0;
      o->time = std::strtod(value, &end);
      // Text without a number leaves end at its start and fails on *end; an empty value needs the
      // separate *value test. NaN fails the comparison with 0.
      ok = !errno && *value && !*end && o->time >= 0 && o->time <= 86400;
      haveTime = ok;
    } else if (name == "--size") {
      ok = haveSize = ParseSize(value, &o->width, &o->height);
    } else if (name == "--seed") {
      ok = ParseUnsigned(value, 0xFFFFFFFFu, &o->seed);
    } else if (name == "--view") {
      const std::string v = value;
      if (v == "right") o->viewKind = 0;
      else if (v == "left") o->viewKind = 1;
      else if (v == "center") o->viewKind = 2;
      else ok = false;
    } else if (name == "--brightness") {
      ok = ParseInt(value, 1, 9, &o->brightness);
    } else if (name == "--speed") {
      ok = ParseInt(value, 1, 9, &o->speed);
    } else if (name == "--out") {
      o->out = value;
      ok = !o->out.empty();
    } else {
      *error = "unknown option " + name;
      return false;
    }
    if (!ok) {
      *error = "bad value for " + name + ": " + value;
      return false;
    }
  }
  // The path needs no flag of its own, since an empty one is already refused.
  if (!haveTime || !haveSize || o->out.empty()) {
    *error = "--time, --size and --out are required";
    return false;
  }
  return true;
}

}  // namespace win32
