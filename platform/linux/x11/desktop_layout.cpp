/*
 * Builds the table of displays and answers monitor lookups over it. QueryDisplays reads SDL first,
 * then ScreensOfDisplays and LayOutDesktop, which need the areas of the whole set, fill in screen
 * and desktopRect by index. SplitByMonitors works on such a finished table, since it relies on
 * both the screen area and the desktop place. The lookups are plain functions over the vector they
 * are given; a display's position in it decides which is primary, and its handle must match that
 * position.
 */
#include "platform/linux/x11/desktop_layout.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <limits>

#include "os/saver_os.h"

namespace linuxos {

namespace {

bool Overlap(const gfx::Rect& a, const gfx::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

int64_t Area(const gfx::Rect& a, const gfx::Rect& b) {
  int64_t w = int64_t(std::min(a.right, b.right)) - std::max(a.left, b.left);
  int64_t h = int64_t(std::min(a.bottom, b.bottom)) - std::max(a.top, b.top);
  // Both sides must be positive: rectangles apart in both directions give two negative numbers,
  // whose product would look like an area.
  return (w > 0 && h > 0) ? w * h : 0;
}

// The squared gap between the nearest edges, enough for comparing without a root: 30 across and 40
// down give 2500. An axis on which the two overlap or touch adds 0.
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

bool DisplayDeviceOf(const std::vector<DisplayRecord>& displays, uint32_t index,
                     os::DisplayDevice* out) {
  // Failure leaves *out untouched; past this check it is cleared, so no field keeps an old value.
  if (!out || index >= displays.size()) return false;
  *out = {};
  std::snprintf(out->DeviceString, sizeof out->DeviceString, "%s", displays[index].name.c_str());
  out->StateFlags = os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP |
                    (index == 0 ? os::DisplayDeviceFlags::PRIMARY_DEVICE : 0);
  const gfx::Rect& r = displays[index].desktopRect;
  out->current = {r.left, r.top, uint32_t(r.right - r.left), uint32_t(r.bottom - r.top)};
  return true;
}

bool MonitorInfoOf(const std::vector<DisplayRecord>& displays, gfx::MonitorHandle monitor,
                   os::MonitorInfo* out) {
  int i = MonitorIndexOf(displays, monitor);
  if (i < 0 || !out) return false;
  // The work area is the whole monitor; no panel or dock is subtracted.
  out->rcMonitor = out->rcWork = displays[size_t(i)].desktopRect;
  out->dwFlags = i == 0 ? 1u : 0u;  // MONITORINFOF_PRIMARY
  return true;
}

int MonitorIndexOf(const std::vector<DisplayRecord>& displays, gfx::MonitorHandle handle) {
  for (size_t i = 0; i < displays.size(); ++i)
    if (displays[i].handle == handle) return int(i);
  return -1;
}

// A single overlapping pair moves every display, and the old offsets and gaps are lost: two areas
// of 0,0..1920,1080 become 0..1920 and 1920..3840, both with top 0. The result keeps the input's
// order and length, which QueryDisplays relies on.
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
    // Strictly greater, so equal overlaps keep the earlier display and a zero overlap selects
    // none.
    if (a > bestArea) {
      bestArea = a;
      best = int(i);
    }
  }
  // An empty rectangle inside a display (a point) still belongs to it.
  if (best < 0) {
    for (size_t i = 0; i < displays.size() && best < 0; ++i) {
      const gfx::Rect& d = displays[i].desktopRect;
      // Only the top left corner is tested. A point at x = 1920 on a shared edge belongs to the
      // right-hand display.
      if (rect.left >= d.left && rect.left < d.right && rect.top >= d.top && rect.top < d.bottom)
        best = int(i);
    }
  }
  if (best >= 0) return displays[size_t(best)].handle;
  if (flags == os::MonitorFlags::DEFAULTTOPRIMARY) return displays[0].handle;
  if (flags == os::MonitorFlags::DEFAULTTONEAREST) {
    int64_t nearest = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < displays.size(); ++i) {
      int64_t d = DistanceSquared(displays[i].desktopRect, rect);
      if (d < nearest) {
        nearest = d;
        best = int(i);
      }
    }
    // The table is not empty here, so the search has set best; on equal distances the earlier
    // display stays.
    return displays[size_t(best)].handle;
  }
  return 0;
}

std::vector<int> ScreensOfDisplays(const std::vector<gfx::Rect>& areas,
                                   const std::vector<gfx::Rect>& screenSizes, int defaultScreen) {
  // One display per X screen, each the size of its screen: SDL lists the
  // screens in order.
  bool perScreen = areas.size() > 1 && areas.size() == screenSizes.size();
  // Sizes alone are compared. Two displays with two screens of matching sizes give 0 and 1; two
  // displays on one screen fail the count above and both get defaultScreen.
  for (size_t i = 0; perScreen && i < areas.size(); ++i)
    perScreen = areas[i].right - areas[i].left == screenSizes[i].right - screenSizes[i].left &&
                areas[i].bottom - areas[i].top == screenSizes[i].bottom - screenSizes[i].top;
  std::vector<int> out(areas.size(), defaultScreen);
  if (perScreen)
    for (size_t i = 0; i < out.size(); ++i) out[i] = int(i);
  return out;
}

std::vector<DisplayRecord> SplitByMonitors(const std::vector<DisplayRecord>& displays,
                                           const std::vector<std::vector<XMonitor>>& monitorsOfScreen) {
  auto same = [](const gfx::Rect& a, const gfx::Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  std::vector<DisplayRecord> out;
  for (const DisplayRecord& d : displays) {
    std::vector<const XMonitor*> inside;
    // A screen number without a monitor list leaves the display whole.
    if (d.screen >= 0 && size_t(d.screen) < monitorsOfScreen.size())
      for (const XMonitor& m : monitorsOfScreen[size_t(d.screen)]) {
        const gfx::Rect& r = m.rect;
        const bool within = r.left >= d.screenArea.left && r.top >= d.screenArea.top &&
                            r.right <= d.screenArea.right && r.bottom <= d.screenArea.bottom &&
                            r.right > r.left && r.bottom > r.top;
        // Monitors with the same rectangle, such as mirrored ones, count once, under the first
        // one's name.
        if (within && std::none_of(inside.begin(), inside.end(),
                                   [&](const XMonitor* o) { return same(o->rect, r); }))
          inside.push_back(&m);
      }
    // With one monitor or none there is nothing to split, and the record keeps its SDL name and
    // full mode list.
    if (inside.size() < 2) {
      out.push_back(d);
      continue;
    }
    for (const XMonitor* m : inside) {
      DisplayRecord part = d;
      const gfx::Rect& r = m->rect;
      part.name = m->name;
      part.screenArea = r;
      // The shift from screen to desktop coordinates. A screen area starting at 0 and placed at
      // 1920 gives dx = 1920, so a monitor at 1920..3840 lands on 3840..5760.
      const int32_t dx = d.desktopRect.left - d.screenArea.left,
                    dy = d.desktopRect.top - d.screenArea.top;
      part.desktopRect = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
      // The monitor's one mode: the screen's modes are the whole screen's.
      part.desktopMode.Width = uint32_t(r.right - r.left);
      part.desktopMode.Height = uint32_t(r.bottom - r.top);
      // Refresh rate and format still come from the undivided display.
      part.modes = {part.desktopMode};
      out.push_back(std::move(part));
    }
  }
  // Parts copied their display's handle, and a split moves later records along, so handles are
  // numbered afresh to stay unique and match the index.
  for (size_t i = 0; i < out.size(); ++i) out[i].handle = MonitorHandleOf(i);
  return out;
}

gfx::Format DisplayFormatOfBits(int bitsPerPixel) {
  return bitsPerPixel <= 16 ? gfx::Format::R5G6B5 : gfx::Format::X8R8G8B8;
}

std::vector<DisplayRecord> QueryDisplays(int defaultScreen,
                                         const std::vector<gfx::Rect>& screenSizes) {
  std::vector<DisplayRecord> out;
  // SDL returns a negative number on failure; the loop is then skipped and the table is empty.
  int n = SDL_GetNumVideoDisplays();
  std::vector<gfx::Rect> areas;
  for (int i = 0; i < n; ++i) {
    DisplayRecord d;
    const char* name = SDL_GetDisplayName(i);
    d.name = name ? name : "display";
    SDL_Rect b{0, 0, 0, 0};
    SDL_GetDisplayBounds(i, &b);
    d.screenArea = {b.x, b.y, b.x + b.w, b.y + b.h};
    SDL_DisplayMode m{};
    if (SDL_GetDesktopDisplayMode(i, &m) == 0) {
      d.desktopMode = {uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
                       DisplayFormatOfBits(SDL_BITSPERPIXEL(m.format))};
    } else {
      d.desktopMode = {uint32_t(b.w), uint32_t(b.h), 0, gfx::Format::X8R8G8B8};
    }
    int count = SDL_GetNumDisplayModes(i);
    for (int k = 0; k < count; ++k) {
      if (SDL_GetDisplayMode(i, k, &m) != 0) continue;
      d.modes.push_back({uint32_t(m.w), uint32_t(m.h), uint32_t(m.refresh_rate),
                         DisplayFormatOfBits(SDL_BITSPERPIXEL(m.format))});
    }
    // Gives each record at least one mode, even when SDL lists none.
    if (d.modes.empty()) d.modes.push_back(d.desktopMode);
    d.handle = MonitorHandleOf(size_t(i));
    d.screen = defaultScreen;
    // Must stay in step with out, as the results below are matched by index.
    areas.push_back(d.screenArea);
    out.push_back(std::move(d));
  }
  std::vector<int> screens = ScreensOfDisplays(areas, screenSizes, defaultScreen);
  for (size_t i = 0; i < out.size(); ++i) out[i].screen = screens[i];
  std::vector<gfx::Rect> desk = LayOutDesktop(areas);
  for (size_t i = 0; i < out.size(); ++i) out[i].desktopRect = desk[i];
  return out;
}

}  // namespace linuxos
