/*
 * Works out from monitor rectangles alone which view of the panorama a window shows. PlaceWindow
 * reduces the monitors and the window to a UnitLayout, and ViewKindInLayout reads that layout,
 * asking for a half only if IsSideBySidePair accepts it. CoversAMonitor is a separate test on the
 * same rectangles, and no state is kept between calls.
 */
#include "app/panorama.h"

#include <algorithm>

#include "app/scene_units.h"

namespace app {
namespace {

bool Same(const gfx::Rect& a, const gfx::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A zero-sized monitor (an output switched off) stands for no monitor.
bool IsEmpty(const gfx::Rect& m) { return m.right <= m.left || m.bottom <= m.top; }

}  // namespace

UnitLayout PlaceWindow(const std::vector<gfx::Rect>& monitors, const gfx::Rect& window) {
  UnitLayout layout;
  for (const gfx::Rect& m : monitors) {
    if (IsEmpty(m)) continue;
    if (std::none_of(layout.units.begin(), layout.units.end(),
                     [&](const gfx::Rect& u) { return Same(u, m); }))
      layout.units.push_back(m);
  }
  for (size_t i = 0; i < layout.units.size(); ++i)
    if (Same(layout.units[i], window)) layout.index = int(i);
  // No unit matched exactly, so the monitor list is dropped: a 640x480 preview on a two-monitor
  // desktop becomes a single unit with index 0.
  if (layout.index < 0) {
    layout.units = {window};
    layout.index = 0;
  }
  return layout;
}

bool CoversAMonitor(const gfx::Rect& window, const std::vector<gfx::Rect>& monitors) {
  return std::any_of(monitors.begin(), monitors.end(), [&](const gfx::Rect& m) {
    return !IsEmpty(m) && window.left <= m.left && window.top <= m.top &&
           window.right >= m.right && window.bottom >= m.bottom;
  });
}

bool IsSideBySidePair(const std::vector<gfx::Rect>& units) {
  if (units.size() != 2) return false;
  // Sorts the two by left edge, so the order in the list does not matter. Comparing addresses then
  // picks the other one, even when both left edges are equal.
  const gfx::Rect& a = units[0].left <= units[1].left ? units[0] : units[1];
  const gfx::Rect& b = &a == &units[0] ? units[1] : units[0];
  return a.right == b.left && a.top == b.top && a.bottom == b.bottom &&
         a.right - a.left == b.right - b.left;
}

scene::ViewKind ViewKindInLayout(const UnitLayout& layout, bool allScreensSame) {
  if (layout.index < 0 || size_t(layout.index) >= layout.units.size() ||
      !IsSideBySidePair(layout.units))
    return scene::ViewKind::Center;
  // The shell's two-unit rule: the unit at the desktop's x = 0 is the left one.
  return ViewKindOf(2, layout.units[size_t(layout.index)].left, allScreensSame);
}

}  // namespace app
