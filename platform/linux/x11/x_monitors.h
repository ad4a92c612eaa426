// The monitors an X server reports for one screen, as rectangles on that
// screen: RandR 1.5 monitors, else Xinerama's screens, else the whole root
// window. And where a window stands among them. Pairs with app/panorama.h,
// which turns both into the window's unit of the layout or tells whether
// the window covers a monitor (the surf's watched window).
#pragma once
#include <string>
#include <vector>

#include "gfx/d3d8_types.h"

struct _XDisplay;

namespace linuxos {

struct XMonitor {
  std::string name;
  gfx::Rect rect;
};

// source, when given, names where the list came from ("randr", "xinerama", "root").
std::vector<XMonitor> QueryXMonitors(_XDisplay* display, int screen, const char** source = nullptr);

// A window's rectangle on its root and the monitors of its X screen, in the
// same coordinates.
struct WindowPlace {
  gfx::Rect window{0, 0, 0, 0};
  std::vector<gfx::Rect> monitors;
};
// False when the window does not exist.
bool QueryWindowPlace(_XDisplay* display, unsigned long window, WindowPlace* out);

}  // namespace linuxos
