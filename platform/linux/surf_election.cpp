/*
 * Tells whether a window covers a whole monitor, and lets one client at a time hold the
 * _MAREVIA_SURF selection. Monitor rectangles come from RandR, then Xinerama, then the root
 * window's size, each later source used only while the list is empty. Claim works on a connection
 * of its own that stays open after a win; closing it in the destructor destroys the owner window
 * and so frees the selection.
 */
#include "platform/linux/surf_election.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace linuxos {

bool CoversAMonitor(const gfx::Rect& window, const std::vector<gfx::Rect>& monitors) {
  for (const gfx::Rect& m : monitors) {
    // An empty rectangle would count as covered by any window around its corner.
    if (m.right <= m.left || m.bottom <= m.top) continue;
    if (window.left <= m.left && window.top <= m.top && window.right >= m.right &&
        window.bottom >= m.bottom)
      return true;
  }
  return false;
}

std::vector<gfx::Rect> MonitorsOfScreen(Display* d, unsigned long root) {
  std::vector<gfx::Rect> monitors;
  int event = 0, error = 0, major = 0, minor = 0;
  // XRRGetMonitors needs RandR 1.5, so an older server goes on to the next source.
  if (XRRQueryExtension(d, &event, &error) && XRRQueryVersion(d, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int n = 0;
    if (XRRMonitorInfo* info = XRRGetMonitors(d, Window(root), True, &n)) {
      for (int i = 0; i < n; ++i)
        monitors.push_back({info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height});
      XRRFreeMonitors(info);
    }
  }
  // Separate screens joined by Xinerama have no RandR.
  if (monitors.empty() && XineramaQueryExtension(d, &event, &error) && XineramaIsActive(d)) {
    int n = 0;
    if (XineramaScreenInfo* info = XineramaQueryScreens(d, &n)) {
      for (int i = 0; i < n; ++i)
        monitors.push_back({info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
                            info[i].y_org + info[i].height});
      XFree(info);
    }
  }
  if (monitors.empty()) {
    XWindowAttributes ra;
    if (XGetWindowAttributes(d, Window(root), &ra)) monitors.push_back({0, 0, ra.width, ra.height});
  }
  return monitors;
}

SurfElection::~SurfElection() {
  if (connection_) XCloseDisplay(connection_);
}

bool WindowCoversAMonitor(_XDisplay* display, unsigned long window) {
  XWindowAttributes wa;
  if (!display || !window || !XGetWindowAttributes(display, Window(window), &wa)) return false;
  int x = 0, y = 0;
  Window child = 0;
  // The attributes give a position relative to the parent, while the monitors are in root
  // coordinates.
  if (!XTranslateCoordinates(display, Window(window), wa.root, 0, 0, &x, &y, &child)) return false;
  return CoversAMonitor({x, y, x + wa.width, y + wa.height}, MonitorsOfScreen(display, wa.root));
}

bool SurfElection::Claim(_XDisplay* display) {
  if (won_) return true;
  if (!connection_) connection_ = XOpenDisplay(display ? DisplayString(display) : nullptr);
  if (!connection_) return false;
  Display* d = connection_;
  const Atom surf = XInternAtom(d, "_MAREVIA_SURF", False);
  if (XGetSelectionOwner(d, surf) != None) return false;  // held: no grab needed to know
  // The window is never mapped; it exists to own the selection and is reused if an earlier claim
  // lost.
  if (!owner_) {
    XSetWindowAttributes none{};
    owner_ = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           0, &none);
    XStoreName(d, Window(owner_), "marevia surf");
  }
  // Look and take in one step: no other client runs between the two.
  XGrabServer(d);
  if (XGetSelectionOwner(d, surf) == None) {
    XSetSelectionOwner(d, surf, Window(owner_), CurrentTime);
    // Setting the owner brings no reply, so asking again is what confirms the win.
    won_ = XGetSelectionOwner(d, surf) == Window(owner_);
  }
  XUngrabServer(d);
  // Sends the ungrab at once; left in Xlib's buffer, it would keep other clients frozen.
  XSync(d, False);
  return won_;
}

}  // namespace linuxos
