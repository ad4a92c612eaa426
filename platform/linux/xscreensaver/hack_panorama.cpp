/*
 * Sets the saver's place from its window's position among the monitors, then hands it the scene
 * and clock of the display's shared record.
 */
#include "platform/linux/xscreensaver/hack_panorama.h"

#include <X11/Xlib.h>

#include "app/panorama.h"
#include "app/vivev_screensaver.h"
#include "platform/linux/x11/linux_saver_os.h"
#include "platform/linux/x11/x_monitors.h"

namespace linuxos {

void HackPanorama::Join(LinuxSaverOs& os, unsigned long window, app::CVivevScreensaver& saver) {
  Display* d = os.XDisplay();
  if (!d) return;
  WindowPlace place;
  if (QueryWindowPlace(d, window, &place))
    saver.SetPlaceInLayout(app::PlaceWindow(place.monitors, place.window));
  LinuxSaverOs::TakeXErrors();  // a window gone meanwhile is the saver's to find
  if (!shared_.Join(DisplayString(d))) return;
  // The callback captures this object, which must therefore outlive the saver's calls to it.
  saver.ShareScene(shared_.Scene(), [this] { return shared_.Seconds(); });
}

}  // namespace linuxos
