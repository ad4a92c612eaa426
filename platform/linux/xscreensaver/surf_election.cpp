/*
 * Settles which process on an X display plays the sound, through a connection of its own kept
 * until destruction. Claim may be repeated until it succeeds; after that it answers from won_
 * without asking the server.
 */
#include "platform/linux/xscreensaver/surf_election.h"

#include <X11/Xlib.h>

#include "app/panorama.h"
#include "platform/linux/x11/x_monitors.h"

namespace linuxos {

SurfElection::~SurfElection() {
  if (connection_) XCloseDisplay(connection_);
}

bool WindowCoversAMonitor(_XDisplay* display, unsigned long window) {
  WindowPlace place;
  return QueryWindowPlace(display, window, &place) && app::CoversAMonitor(place.window, place.monitors);
}

bool SurfElection::Claim(_XDisplay* display) {
  if (won_) return true;
  // With a null display, XOpenDisplay falls back to $DISPLAY. The connection is kept after a lost
  // claim, so later calls reuse it.
  if (!connection_) connection_ = XOpenDisplay(display ? DisplayString(display) : nullptr);
  if (!connection_) return false;
  Display* d = connection_;
  const Atom surf = XInternAtom(d, "_MAREVIA_SURF", False);
  if (XGetSelectionOwner(d, surf) != None) return false;  // held: no grab needed to know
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
    // XSetSelectionOwner does not report whether it took effect, so the owner is read back.
    won_ = XGetSelectionOwner(d, surf) == Window(owner_);
  }
  XUngrabServer(d);
  XSync(d, False);
  return won_;
}

}  // namespace linuxos
