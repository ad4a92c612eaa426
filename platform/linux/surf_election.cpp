#include "platform/linux/surf_election.h"

#include <X11/Xlib.h>

namespace linuxos {

bool CoversADisplay(const gfx::Rect& window, int screen, const std::vector<DisplayRecord>& displays) {
  for (const DisplayRecord& d : displays) {
    const gfx::Rect& a = d.screenArea;
    if (d.screen != screen || a.right <= a.left || a.bottom <= a.top) continue;
    if (window.left <= a.left && window.top <= a.top && window.right >= a.right &&
        window.bottom >= a.bottom)
      return true;
  }
  return false;
}

SurfElection::~SurfElection() {
  if (connection_) XCloseDisplay(connection_);
}

bool SurfElection::ClaimFor(_XDisplay* display, unsigned long window,
                            const std::vector<DisplayRecord>& displays) {
  if (won_) return true;
  XWindowAttributes wa;
  if (!display || !window || !XGetWindowAttributes(display, Window(window), &wa)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, Window(window), wa.root, 0, 0, &x, &y, &child)) return false;
  const gfx::Rect place{x, y, x + wa.width, y + wa.height};
  if (!CoversADisplay(place, XScreenNumberOfScreen(wa.screen), displays)) return false;
  return Claim(DisplayString(display));
}

bool SurfElection::Claim(const char* displayName) {
  if (!connection_) connection_ = XOpenDisplay(displayName);
  if (!connection_) return false;
  Display* d = connection_;
  const Atom surf = XInternAtom(d, "_MAREVIA_SURF", False);
  XSetWindowAttributes none{};
  Window owner = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly,
                               CopyFromParent, 0, &none);
  XStoreName(d, owner, "marevia surf");
  // Look and take in one step: no other client runs between the two.
  XGrabServer(d);
  if (XGetSelectionOwner(d, surf) == None) {
    XSetSelectionOwner(d, surf, owner, CurrentTime);
    won_ = XGetSelectionOwner(d, surf) == owner;
  }
  XUngrabServer(d);
  XSync(d, False);
  if (!won_) XDestroyWindow(d, owner);
  XFlush(d);
  return won_;
}

}  // namespace linuxos
