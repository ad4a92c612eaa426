// Which instance plays the surf under xscreensaver. The daemon starts one
// hack per monitor, each in a window of its own; a window that covers a
// monitor is watched like the full-screen saver, a smaller one is a preview
// (xscreensaver-settings' pane) and stays silent. Of the watched instances on
// one X display the first to take the selection _MAREVIA_SURF plays; the
// claim is made under a server grab, so two instances starting together
// cannot both win, and it ends with the process's connection. Pairs with
// the shell's previewPlaysSound. The monitors are the X server's own (RandR,
// else Xinerama, else the whole screen), as the daemon sees them.
#pragma once
#include <vector>

#include "gfx/graphics.h"

struct _XDisplay;

namespace linuxos {

// Whether a window at this place covers at least one whole monitor.
bool CoversAMonitor(const gfx::Rect& window, const std::vector<gfx::Rect>& monitors);

// The monitors of the window's X screen, in root coordinates.
std::vector<gfx::Rect> MonitorsOfScreen(_XDisplay* display, unsigned long root);

class SurfElection {
 public:
  SurfElection() = default;
  ~SurfElection();  // closes the connection, which ends the claim
  SurfElection(const SurfElection&) = delete;
  SurfElection& operator=(const SurfElection&) = delete;

  // True when `window` (on the saver's connection `display`) covers a
  // monitor and this process now holds the surf of the X display (or
  // already did). Opens a connection of its own for the claim.
  bool ClaimFor(_XDisplay* display, unsigned long window);

 private:
  bool Claim(const char* displayName);

  _XDisplay* connection_ = nullptr;
  bool won_ = false;
};

}  // namespace linuxos
