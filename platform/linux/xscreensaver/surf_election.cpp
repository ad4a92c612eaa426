#include "platform/linux/xscreensaver/surf_election.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

#include "app/panorama.h"
#include "platform/linux/x11/x_monitors.h"

namespace linuxos {

namespace {

constexpr char kOwnerName[] = "marevia surf";

// An instance's claim is held by a window of this name.
bool IsOurs(Display* d, Window holder) {
  char* name = nullptr;
  const bool ours = XFetchName(d, holder, &name) && name && std::strcmp(name, kOwnerName) == 0;
  if (name) XFree(name);
  return ours;
}

}  // namespace

SurfElection::~SurfElection() {
  if (connection_) XCloseDisplay(connection_);
}

bool WindowCoversAMonitor(_XDisplay* display, unsigned long window) {
  WindowPlace place;
  return QueryWindowPlace(display, window, &place) && app::CoversAMonitor(place.window, place.monitors);
}

bool SurfElection::Claim(_XDisplay* display) {
  if (won_) return true;
  if (!connection_) connection_ = XOpenDisplay(display ? DisplayString(display) : nullptr);
  if (!connection_) return false;
  Display* d = connection_;
  const Atom surf = XInternAtom(d, "_MAREVIA_SURF", False);
  if (const Window holder = XGetSelectionOwner(d, surf); holder != None) {
    // Held (no grab needed to know): by another instance, or by a client
    // that is none of ours, which silences every instance.
    if (!toldForeign_ && !IsOurs(d, holder)) {
      toldForeign_ = true;
      std::fprintf(stderr, "marevia: the surf stays silent: another X client (window 0x%lx) holds %s\n",
                   static_cast<unsigned long>(holder), "_MAREVIA_SURF");
    }
    return false;
  }
  if (!owner_) {
    XSetWindowAttributes none{};
    owner_ = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent,
                           0, &none);
    XStoreName(d, Window(owner_), kOwnerName);
  }
  // Look and take in one step: no other client runs between the two.
  XGrabServer(d);
  if (XGetSelectionOwner(d, surf) == None) {
    XSetSelectionOwner(d, surf, Window(owner_), CurrentTime);
    won_ = XGetSelectionOwner(d, surf) == Window(owner_);
  }
  XUngrabServer(d);
  XSync(d, False);
  return won_;
}

}  // namespace linuxos
