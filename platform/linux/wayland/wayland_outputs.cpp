/*
 * Turns the outputs a Wayland compositor describes into the saver's display records, and tells
 * whether two such tables differ. DisplaysOfOutputs works in two passes: it first refuses outputs
 * whose sides are out of range, then brings the primary to the front and places the rest relative
 * to its corner. SameDisplays compares two such tables entry by entry.
 */
#include "platform/linux/wayland/wayland_outputs.h"

#include <algorithm>

namespace linuxos {

namespace {

// The logical size, or the mode's where xdg-output gave none.
int WidthOf(const OutputInfo& o) { return o.width > 0 ? o.width : o.modeWidth; }
int HeightOf(const OutputInfo& o) { return o.height > 0 ? o.height : o.modeHeight; }
std::string NameOf(const OutputInfo& o) {
  return o.name.empty() ? "output " + std::to_string(o.id) : o.name;
}

}  // namespace

std::vector<DisplayRecord> DisplaysOfOutputs(const std::vector<OutputInfo>& outputs,
                                             std::vector<std::string>* refused) {
  std::vector<DisplayRecord> displays;
  std::vector<const OutputInfo*> usable;
  for (const OutputInfo& o : outputs) {
    const int w = WidthOf(o), h = HeightOf(o);
    const std::string name = NameOf(o);
    if (w < kMinOutputSide || h < kMinOutputSide || w > kMaxOutputSide || h > kMaxOutputSide) {
      if (refused)
        refused->push_back("output " + name + " is " + std::to_string(w) + "x" +
                           std::to_string(h) + ": sides of " + std::to_string(kMinOutputSide) +
                           " to " + std::to_string(kMaxOutputSide) +
                           " can be drawn on; it is left as it is");
      continue;
    }
    usable.push_back(&o);
  }
  // The primary is the output at the desktop's origin (the top-left one when
  // none is), first in the list, and the desktop is counted from its corner,
  // as on Windows; the others keep the compositor's order.
  auto primary = std::min_element(usable.begin(), usable.end(), [](const OutputInfo* a,
                                                                    const OutputInfo* b) {
    // An output at 0,0 beats one elsewhere; otherwise the smaller y wins, then the smaller x, so
    // of (1920,0) and (0,100) the first is primary.
    const bool ao = a->x == 0 && a->y == 0, bo = b->x == 0 && b->y == 0;
    if (ao != bo) return ao;
    return a->y != b->y ? a->y < b->y : a->x < b->x;
  });
  // Rotating instead of swapping keeps the others in order: A B C with C primary becomes C A B.
  if (primary != usable.end()) std::rotate(usable.begin(), primary, primary + 1);
  const int originX = usable.empty() ? 0 : usable[0]->x, originY = usable.empty() ? 0 : usable[0]->y;
  for (const OutputInfo* p : usable) {
    const OutputInfo& o = *p;
    const int w = WidthOf(o), h = HeightOf(o);
    DisplayRecord d;
    d.name = NameOf(o);
    d.screen = int(o.id);
    d.screenArea = {0, 0, w, h};
    // With the primary at (1920,0), a neighbour at (0,100) starts at (-1920,100).
    d.desktopRect = {o.x - originX, o.y - originY, o.x - originX + w, o.y - originY + h};
    // Millihertz are rounded to whole hertz: (59940 + 500) / 1000 gives 60.
    d.desktopMode = {uint32_t(w), uint32_t(h), uint32_t((o.refreshMilliHz + 500) / 1000),
                     gfx::Format::X8R8G8B8};
    d.modes.push_back(d.desktopMode);
    d.handle = MonitorHandleOf(displays.size());
    displays.push_back(d);
  }
  return displays;
}

bool SameDisplays(const std::vector<DisplayRecord>& a, const std::vector<DisplayRecord>& b) {
  // The order of the entries counts too; name and refresh rate do not, so a new rate alone is no
  // change.
  auto same = [](const DisplayRecord& x, const DisplayRecord& y) {
    const gfx::Rect &r = x.desktopRect, &q = y.desktopRect;
    return x.screen == y.screen && r.left == q.left && r.top == q.top && r.right == q.right &&
           r.bottom == q.bottom && x.desktopMode.Width == y.desktopMode.Width &&
           x.desktopMode.Height == y.desktopMode.Height;
  };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same);
}

}  // namespace linuxos
