// Fuzzes the shared scene record as another X client may have left it on
// the root window: the input is the property's text. Text is a record or
// none; a record survives its own text; joining and leaving never keep a
// member that is gone and never grow without bound; its clock reads a finite
// count of seconds, never negative, at any time of ours.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "app/shared_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  app::SharedScene s;
  if (app::ParseSharedScene(text, &s)) {
    app::SharedScene back;
    if (!app::ParseSharedScene(app::FormatSharedScene(s), &back) || back.boot != s.boot ||
        back.originNs != s.originNs || back.seed != s.seed || back.swayOffset != s.swayOffset ||
        back.members != s.members)
      __builtin_trap();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (int64_t now : {kMin, int64_t(-1), int64_t(0), s.originNs, kMax})
      for (int64_t own : {kMin, int64_t(0), now, kMax})
        for (const std::string& boot : {s.boot, std::string("other")}) {
          const double t = app::SharedSceneSeconds(s, boot, own, now);
          if (!std::isfinite(t) || t < 0) __builtin_trap();
        }
  }
  auto alive = [](uint32_t m) { return m % 2 == 0; };
  app::SharedScene joined =
      app::JoinSharedScene(text, alive, app::FreshSharedScene("b", 1, 2), 8);
  if (joined.members.empty() || joined.members.back() != 8 || joined.members.size() > 64)
    __builtin_trap();
  for (uint32_t m : joined.members)
    if (!alive(m)) __builtin_trap();
  if (auto left = app::LeaveSharedScene(app::FormatSharedScene(joined), alive, 8))
    for (uint32_t m : left->members)
      if (m == 8 || !alive(m)) __builtin_trap();
  return 0;
}
