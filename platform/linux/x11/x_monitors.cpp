#include "platform/linux/x11/x_monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace linuxos {
namespace {

std::vector<XMonitor> RandrMonitors(Display* d, int screen) {
  std::vector<XMonitor> out;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(d, &event, &error) || !XRRQueryVersion(d, &major, &minor) ||
      (major == 1 && minor < 5) || major < 1)
    return out;
  int n = 0;
  XRRMonitorInfo* m = XRRGetMonitors(d, RootWindow(d, screen), True, &n);
  for (int i = 0; m && i < n; ++i) {
    char* name = m[i].name ? XGetAtomName(d, m[i].name) : nullptr;
    out.push_back({name ? name : "monitor",
                   {m[i].x, m[i].y, m[i].x + m[i].width, m[i].y + m[i].height}});
    if (name) XFree(name);
  }
  if (m) XRRFreeMonitors(m);
  return out;
}

std::vector<XMonitor> XineramaMonitors(Display* d) {
  std::vector<XMonitor> out;
  int event = 0, error = 0;
  // Xinerama's list is in the coordinates of all screens joined into one
  // desktop. A server that joins them shows clients one X screen; with
  // several, the list is not any one screen's, and a window on screen 1
  // would seem to cover screen 0's monitor. A server that joins screens
  // has no RandR, so this is its only list.
  if (ScreenCount(d) != 1 || !XineramaQueryExtension(d, &event, &error) || !XineramaIsActive(d))
    return out;
  int n = 0;
  XineramaScreenInfo* s = XineramaQueryScreens(d, &n);
  for (int i = 0; s && i < n; ++i)
    out.push_back({"xinerama-" + std::to_string(s[i].screen_number),
                   {s[i].x_org, s[i].y_org, s[i].x_org + s[i].width, s[i].y_org + s[i].height}});
  if (s) XFree(s);
  return out;
}

}  // namespace

std::vector<XMonitor> QueryXMonitors(Display* d, int screen, const char** source) {
  std::vector<XMonitor> out = RandrMonitors(d, screen);
  const char* from = "randr";
  if (out.empty()) {
    out = XineramaMonitors(d);
    from = "xinerama";
  }
  if (out.empty()) {
    out.push_back({"screen", {0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)}});
    from = "root";
  }
  if (source) *source = from;
  return out;
}

bool QueryWindowPlace(Display* d, unsigned long window, WindowPlace* out) {
  XWindowAttributes a;
  if (!d || !window || !XGetWindowAttributes(d, Window(window), &a)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, Window(window), a.root, 0, 0, &x, &y, &child)) return false;
  out->window = {x, y, x + a.width, y + a.height};
  out->monitors.clear();
  for (const XMonitor& m : QueryXMonitors(d, XScreenNumberOfScreen(a.screen)))
    out->monitors.push_back(m.rect);
  return true;
}

}  // namespace linuxos
