/*
 * Ties the saver in one window to a panorama shared between savers: it finds where the window lies
 * among the monitors, then hands over the common scene and clock.
 */
#include "platform/linux/hack_panorama.h"

#include <X11/Xlib.h>

#include <vector>

#include "app/panorama.h"
#include "app/vivev_screensaver.h"
#include "platform/linux/linux_saver_os.h"
#include "platform/linux/x_monitors.h"

namespace linuxos {

void HackPanorama::Join(LinuxSaverOs& os, unsigned long window, app::CVivevScreensaver& saver) {
  Display* d = os.XDisplay();
  if (!d) return;
  gfx::Rect rect{};
  XWindowAttributes a;
  if (XGetWindowAttributes(d, Window(window), &a) && WindowRectOnRoot(d, window, &rect)) {
    std::vector<gfx::Rect> monitors;
    for (const XMonitor& m : QueryXMonitors(d, XScreenNumberOfScreen(a.screen)))
      monitors.push_back(m.rect);
    saver.SetPlaceInLayout(app::PlaceWindow(monitors, rect));
  }
  LinuxSaverOs::TakeXErrors();  // a window gone meanwhile is the saver's to find
  if (!shared_.Join(DisplayString(d))) return;
  // The lambda captures this, so the HackPanorama must live as long as the saver may ask for the
  // time.
  saver.ShareScene(shared_.Scene(), [this] { return shared_.Seconds(); });
}

}  // namespace linuxos
