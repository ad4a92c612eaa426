// Where a saver window stands among the monitors, and which view of the
// panorama it draws. One rule for one process driving every unit and for
// one process per monitor (xscreensaver starts a hack on each): both give
// the same picture on the same layout.
#pragma once
#include <vector>

#include "gfx/d3d8_types.h"
#include "scene/camera.h"

namespace app {

// The units of a layout (monitor rectangles on one desktop) and the one a
// window draws; index -1 when it draws none of them.
struct UnitLayout {
  std::vector<gfx::Rect> units;
  int index = -1;
};

// A window that exactly covers one monitor draws that monitor's unit of the
// layout of all monitors (duplicates, as mirrored outputs report them,
// counted once). Any other window (a preview, one over several monitors) is
// a layout of its own: one unit.
UnitLayout PlaceWindow(const std::vector<gfx::Rect>& monitors, const gfx::Rect& window);

// Whether a window at this place covers at least one whole monitor: how
// xscreensaver's window over a monitor (or the root over several) differs
// from a preview pane, which covers none.
bool CoversAMonitor(const gfx::Rect& window, const std::vector<gfx::Rect>& monitors);

// Two units of equal size side by side at the same height: the only layout
// the left and right views join into one picture.
bool IsSideBySidePair(const std::vector<gfx::Rect>& units);

// The view of the unit at layout.index: on a side-by-side pair the unit at
// the desktop's x = 0 shows the left half of the panorama and the other the
// right ("AllScreensSame" swaps them); every other layout, the centre view
// (two stacked or unequal screens cannot join the two halves).
scene::ViewKind ViewKindInLayout(const UnitLayout& layout, bool allScreensSame);

}  // namespace app
