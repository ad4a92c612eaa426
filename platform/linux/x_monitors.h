// The monitors an X server reports for one screen, as rectangles on that
// screen: RandR 1.5 monitors, else Xinerama's screens, else the whole root
// window. And where a window stands on its root. Pairs with
// app/panorama.h, which turns both into the window's unit of the layout.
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

// The window's rectangle in its root window's coordinates; false when the
// window does not exist.
bool WindowRectOnRoot(_XDisplay* display, unsigned long window, gfx::Rect* out);

}  // namespace linuxos
