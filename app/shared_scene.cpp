#include "app/shared_scene.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/math.h"

namespace app {
namespace {

constexpr std::string_view kHeader = "marevia-shared-scene 1";
constexpr size_t kMaxMembers = 64;  // one per monitor; more is not our record

// The whole string must be the number: "12x" stops early and fails, and from_chars skips no
// leading blanks. A value too large for T fails as well.
template <typename T>
bool ParseNumber(std::string_view s, T* out, int base = 10) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out, base);
  return ec == std::errc() && end == s.data() + s.size();
}

// The next line without its newline; false at the end.
bool NextLine(std::string_view* text, std::string_view* line) {
  if (text->empty()) return false;
  size_t n = text->find('\n');
  if (n == std::string_view::npos) return false;  // every line ends with one
  *line = text->substr(0, n);
  text->remove_prefix(n + 1);
  return true;
}

// Needs the key, one space and then the value, so "seed 7" gives "7". The value may be empty; the
// callers refuse that.
bool Field(std::string_view line, std::string_view key, std::string_view* value) {
  if (line.size() < key.size() + 1 || line.substr(0, key.size()) != key ||
      line[key.size()] != ' ')
    return false;
  *value = line.substr(key.size() + 1);
  return true;
}

std::optional<SharedScene> Parsed(const std::optional<std::string>& stored) {
  SharedScene s;
  if (!stored || !ParseSharedScene(*stored, &s)) return std::nullopt;
  return s;
}

}  // namespace

std::string FormatSharedScene(const SharedScene& s) {
  uint32_t bits = 0;
  // The offset travels as the hexadecimal bits of the float, so it comes back exactly, with no
  // decimal rounding: 0.5 is written as 3f000000.
  std::memcpy(&bits, &s.swayOffset, sizeof bits);
  char sway[16];
  auto [end, ec] = std::to_chars(sway, sway + sizeof sway, bits, 16);
  std::string text(kHeader);
  text += "\nboot " + s.boot + "\norigin " + std::to_string(s.originNs) + "\nseed " +
          std::to_string(s.seed) + "\nsway " + std::string(sway, end) + "\nmembers";
  for (uint32_t m : s.members) text += " " + std::to_string(m);
  text += "\n";
  return text;
}

bool ParseSharedScene(std::string_view text, SharedScene* out) {
  SharedScene s;
  std::string_view line, value;
  if (!NextLine(&text, &line) || line != kHeader) return false;
  if (!NextLine(&text, &line) || !Field(line, "boot", &value) || value.empty() ||
      value.size() > 64 || value.find(' ') != std::string_view::npos)
    return false;
  s.boot = std::string(value);
  // A monotonic clock reads no time before its start.
  if (!NextLine(&text, &line) || !Field(line, "origin", &value) ||
      !ParseNumber(value, &s.originNs) || s.originNs < 0)
    return false;
  if (!NextLine(&text, &line) || !Field(line, "seed", &value) || !ParseNumber(value, &s.seed))
    return false;
  uint32_t bits = 0;
  if (!NextLine(&text, &line) || !Field(line, "sway", &value) || !ParseNumber(value, &bits, 16))
    return false;
  std::memcpy(&s.swayOffset, &bits, sizeof bits);
  if (!(s.swayOffset >= 0.0f && s.swayOffset <= 200.0f)) return false;
  if (!NextLine(&text, &line) || line.substr(0, 7) != "members") return false;
  line.remove_prefix(7);
  while (!line.empty()) {
    if (line[0] != ' ') return false;
    line.remove_prefix(1);
    size_t n = std::min(line.find(' '), line.size());
    uint32_t m = 0;
    if (!ParseNumber(line.substr(0, n), &m) || m == 0 || s.members.size() == kMaxMembers)
      return false;
    s.members.push_back(m);
    line.remove_prefix(n);
  }
  if (!text.empty()) return false;
  *out = std::move(s);
  return true;
}

SharedScene FreshSharedScene(std::string boot, int64_t nowNs, uint32_t calendarSeconds) {
  SharedScene s;
  s.boot = std::move(boot);
  s.originNs = nowNs;
  s.seed = calendarSeconds;
  // The first number of the C run-time generator seeded so, as a camera draws it.
  const uint32_t state = s.seed * 214013u + 2531011u;
  // The state wraps modulo 2^32, and its bits 16 to 30 give 0 to 32767, scaled to 0 to 200
  // seconds. Seed 1 gives state 2745024, number 41 and an offset of about 0.25.
  s.swayOffset = core::ToSingle(double((state >> 16) & 0x7FFF) / 32767.0 * 200.0);
  return s;
}

SharedScene JoinSharedScene(const std::optional<std::string>& stored,
                            const std::function<bool(uint32_t)>& alive, SharedScene fresh,
                            uint32_t me) {
  std::optional<SharedScene> s = Parsed(stored);
  if (s) {
    // Dropping our own token first means that joining twice does not list it twice, and that a
    // record naming only us counts as stale.
    std::erase_if(s->members, [&](uint32_t m) { return m == me || !alive(m); });
    if (s->members.empty()) s.reset();
  }
  // Moving from *s leaves the optional engaged, so the test on s below still tells which record
  // was taken.
  SharedScene out = s ? std::move(*s) : std::move(fresh);
  if (!s) out.members.clear();
  // A full record still lists whoever joins last, so its leaving is seen;
  // the oldest entry makes room.
  if (out.members.size() >= kMaxMembers)
    out.members.erase(out.members.begin(), out.members.end() - long(kMaxMembers - 1));
  // With 64 live members the oldest one is dropped and 63 stay, so the list ends at 64, the most
  // the parser accepts.
  out.members.push_back(me);
  return out;
}

std::optional<SharedScene> LeaveSharedScene(const std::optional<std::string>& stored,
                                            const std::function<bool(uint32_t)>& alive,
                                            uint32_t me) {
  // Text that does not parse gives nullopt, so the caller clears it just as when the last member
  // leaves.
  std::optional<SharedScene> s = Parsed(stored);
  if (!s) return std::nullopt;
  std::erase_if(s->members, [&](uint32_t m) { return m == me || !alive(m); });
  if (s->members.empty()) return std::nullopt;
  return s;
}

double SharedSceneSeconds(const SharedScene& s, const std::string& boot, int64_t ownStartNs,
                          int64_t nowNs) {
  // Any writer may have left any number here: only an origin between the
  // clock's start and now is a clock of this boot's, and the subtraction is
  // made only where it cannot overflow.
  auto since = [nowNs](int64_t from) {
    return from >= 0 && from <= nowNs ? double(nowNs - from) * 1e-9 : 0.0;
  };
  if (s.boot == boot && s.originNs >= 0 && s.originNs <= nowNs) return since(s.originNs);
  return since(ownStartNs);
}

}  // namespace app
