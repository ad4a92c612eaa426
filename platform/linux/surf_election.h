// Which instance plays the surf under xscreensaver. The daemon starts one
// hack per monitor, each in a window of its own; a window that covers a
// monitor is watched like the full-screen saver, a smaller one is a preview
// (xscreensaver-settings' pane) and stays silent. Of the watched instances on
// one X display the first to take the selection _MAREVIA_SURF plays; the
// claim is made under a server grab, so two instances starting together
// cannot both win, and it ends with the process's connection. Pairs with
// linux_saver_os.h (the displays) and the shell's previewPlaysSound.
#pragma once
#include <vector>

#include "gfx/graphics.h"
#include "platform/linux/desktop_layout.h"

struct _XDisplay;

namespace linuxos {

// Whether a window at this place on X screen `screen` covers at least one
// whole display of that screen.
bool CoversADisplay(const gfx::Rect& window, int screen, const std::vector<DisplayRecord>& displays);

class SurfElection {
 public:
  SurfElection() = default;
  ~SurfElection();  // closes the connection, which ends the claim
  SurfElection(const SurfElection&) = delete;
  SurfElection& operator=(const SurfElection&) = delete;

  // True when `window` (on the saver's connection `display`) covers a
  // display and this process now holds the surf of the X display (or
  // already did). Opens a connection of its own for the claim.
  bool ClaimFor(_XDisplay* display, unsigned long window, const std::vector<DisplayRecord>& displays);

 private:
  bool Claim(const char* displayName);

  _XDisplay* connection_ = nullptr;
  bool won_ = false;
};

}  // namespace linuxos
