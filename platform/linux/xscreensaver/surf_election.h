// Which instance plays the surf under xscreensaver. The daemon starts one
// hack per monitor, each in a window of its own; a window that covers a
// monitor is watched like the full-screen saver, a smaller one is a preview
// (xscreensaver-settings' pane) and stays silent. Of the watched instances on
// one X display the one holding the selection _MAREVIA_SURF plays. It is
// taken under a server grab, so two instances starting together cannot both
// get it, and it ends with the holder's connection. An instance that found it
// taken looks again now and then: when the daemon replaces a hack, the new
// one may start before the old one has gone. Pairs with the shell's
// previewPlaysSound. The monitors are the X server's own (x_monitors.h), as
// the daemon sees them. A holder that is none of ours (another client took
// the name) is said once on stderr: the surf stays silent.
#pragma once

struct _XDisplay;

namespace linuxos {

// Whether `window` on this connection covers a monitor.
bool WindowCoversAMonitor(_XDisplay* display, unsigned long window);

class SurfElection {
 public:
  SurfElection() = default;
  ~SurfElection();  // closes the connection, which ends the claim
  SurfElection(const SurfElection&) = delete;
  SurfElection& operator=(const SurfElection&) = delete;

  // True when this process holds the surf of the X display of `display` (the
  // saver's connection), now or from before. Opens a connection of its own
  // for the claim; while another holds it, this costs one round trip.
  bool Claim(_XDisplay* display);

 private:
  _XDisplay* connection_ = nullptr;
  unsigned long owner_ = 0;
  bool won_ = false;
  bool toldForeign_ = false;  // another client's claim, said once on stderr
};

}  // namespace linuxos
