/*
 * Builds the list of displays from SDL and finds the display a rectangle belongs to. QueryDisplays
 * keeps SDL's bounds as screenArea and passes them through LayOutDesktop to get desktopRect, the
 * coordinates MonitorFromRect searches. The steps are tied together by list position, so order and
 * count must stay the same throughout. SDL's video part has to be running first; otherwise the
 * display count is negative and the list comes back empty.
 */
#include "platform/linux/desktop_layout.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "os/saver_os.h"

namespace linuxos {

namespace {

// Right and bottom edges are exclusive: 0..1920 and 1920..3840 touch but do not overlap.
bool Overlap(const gfx::Rect& a, const gfx::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int64_t Area(const gfx::Rect& a, const gfx::Rect& b) {
  int64_t w = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  int64_t h = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  // Both sides are tested because two negative extents would multiply to a positive area.
  return (w > 0 && h > 0) ? w * h : 0;
}

// An axis on which the ranges meet adds 0. A gap of 30 across and 40 down gives 900 + 1600 = 2500;
// the square is enough for comparing.
int64_t DistanceSquared(const gfx::Rect& a, const gfx::Rect& b) {
  auto gap = [](int64_t lo1, int64_t hi1, int64_t lo2, int64_t hi2) -> int64_t {
    if (hi1 <= lo2) return lo2 - hi1;
    if (hi2 <= lo1) return lo1 - hi2;
    return 0;
  };
  int64_t dx = gap(a.left, a.right, b.left, b.right), dy = gap(a.top, a.bottom, b.top, b.bottom);
  return dx * dx + dy * dy;
}

}  // namespace

int MonitorIndexOf(const std::vector<DisplayRecord>& displays, gfx::MonitorHandle handle) {
  for (size_t i = 0; i < displays.size(); ++i)
    if (displays[i].handle == handle) return int(i);
  return -1;
}

// One overlapping pair is enough to lay out the whole list again, left to right with tops at 0.
// Two 1920x1080 areas both at the origin become 0..1920 and 1920..3840. Without overlap the areas,
// gaps included, stay as they are.
std::vector<gfx::Rect> LayOutDesktop(const std::vector<gfx::Rect>& areas) {
  bool overlapping = false;
  for (size_t i = 0; i < areas.size() && !overlapping; ++i)
    for (size_t j = i + 1; j < areas.size() && !overlapping; ++j)
      overlapping = Overlap(areas[i], areas[j]);
  if (!overlapping) return areas;
  std::vector<gfx::Rect> out;
  int32_t x = 0;
  for (const gfx::Rect& a : areas) {
    int32_t w = a.right - a.left, h = a.bottom - a.top;
    out.push_back({x, 0, x + w, h});
    x += w;
  }
  return out;
}

gfx::MonitorHandle MonitorFromRect(const std::vector<DisplayRecord>& displays,
                                   const gfx::Rect& rect, uint32_t flags) {
  if (displays.empty()) return 0;
  int best = -1;
  int64_t bestArea = 0;
  for (size_t i = 0; i < displays.size(); ++i) {
    int64_t a = Area(displays[i].desktopRect, rect);
    // Strictly greater, so on equal shares the earlier display wins, and a display sharing no area
    // is not picked.
    if (a > bestArea) {
      bestArea = a;
      best = int(i);
    }
  }
  // An empty rectangle inside a display (a point) still belongs to it.
  if (best < 0) {
    for (size_t i = 0; i < displays.size() && best < 0; ++i) {
      const gfx::Rect& d = displays[i].desktopRect;
      if (rect.left >= d.left && rect.left < d.right && rect.top >= d.top && rect.top < d.bottom)
        best = int(i);
    }
  }
  if (best >= 0) return displays[size_t(best)].handle;
  if (flags == os::MonitorFlags::DEFAULTTOPRIMARY) return displays[0].handle;
  // The list is not empty here, so the search has at least one candidate.
  if (flags == os::MonitorFlags::DEFAULTTONEAREST) {
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < displays.size(); ++i) {
      int64_t d = DistanceSquared(displays[i].desktopRect, rect);
      if (d < nearest) {
        nearest = d;
        best = int(i);
      }
    }
    return displays[size_t(best)].handle;
  }
  return 0;
}

gfx::Format DisplayFormatOfBits(int bitsPerPixel) {
  // 15-bit modes count as R5G6B5 too.
  return bitsPerPixel <= 16 ? gfx::Format::R5G6B5 : gfx::Format::X8R8G8B8;
}

std::vector<DisplayRecord> QueryDisplays(int screenCount, int defaultScreen,
                                         const std::vector<gfx::Rect>& screenSizes) {
  std::vector<DisplayRecord> out;
  int n = SDL_GetNumVideoDisplays();
  std::vector<gfx::Rect> areas;
  for (int i = 0; i < n; ++i) {
    DisplayRecord d;
    const char* name = SDL_GetDisplayName(i);
    d.name = name ? name : "display";
    // Zeroed so that a failed bounds call leaves an empty rectangle instead of stray values.
    SDL_Rect b{0, 0, 0, 0};
    SDL_GetDisplayBounds(i, &b);
    d.screenArea = {b.x, b.y, b.x + b.w, b.y + b.h};
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(i, &m) == 0) {
      d.desktopMode = {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
                       DisplayFormatOfBits(SDL_BITSPERPIXEL(m.format))};
    } else {
      // Without a desktop mode the bounds give the size, and the refresh rate 0 stands for
      // unknown.
      d.desktopMode = {uint32_t(b.w), uint32_t(b.h), 0, gfx::Format::X8R8G8B8};
    }
    int count = SDL_GetNumDisplayModes(i);
    for (int k = 0; k < count; ++k) {
      if (SDL_GetDisplayMode(i, k, &m) != 0) continue;
      d.modes.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
                         DisplayFormatOfBits(SDL_BITSPERPIXEL(m.format))});
    }
    // Gives every record at least one mode, even when SDL lists none.
    if (d.modes.empty()) d.modes.push_back(d.desktopMode);
    d.handle = MonitorHandleOf(size_t(i));
    d.screen = defaultScreen;
    areas.push_back(d.screenArea);
    out.push_back(std::move(d));
  }
  // One display per X screen, each the size of its screen: SDL lists the
  // screens in order.
  bool perScreen = n > 1 && n == screenCount && int(screenSizes.size()) == n;
  // Stops at the first size that differs. The right and bottom of a screen rectangle are taken as
  // its width and height, so it has to start at 0, 0. On a mismatch all displays keep
  // defaultScreen.
  for (int i = 0; perScreen && i < n; ++i) {
    const gfx::Rect& s = screenSizes[size_t(i)];
    perScreen = out[size_t(i)].screenArea.right - out[size_t(i)].screenArea.left == s.right &&
                out[size_t(i)].screenArea.bottom - out[size_t(i)].screenArea.top == s.bottom;
  }
  if (perScreen)
    for (int i = 0; i < n; ++i) out[size_t(i)].screen = i;
  std::vector<gfx::Rect> desk = LayOutDesktop(areas);
  for (size_t i = 0; i < out.size(); ++i) out[i].desktopRect = desk[i];
  return out;
}

}  // namespace linuxos
