#include "platform/linux/xscreensaver/hack_panorama.h"

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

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
  saver.ShareScene(shared_.Scene(), [this] { return shared_.Seconds(); });

  if (const char* path = std::getenv("MAREVIA_PRESENT_LOG"); path && *path) {
    log_ = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
    if (log_ < 0) std::fprintf(stderr, "marevia: cannot log presents to %s\n", path);
  }
  app::CVivevScreensaver::FramePacing pacing;
  pacing.agreeStride = [this](uint32_t own) {
    const uint32_t stride = shared_.AgreeStride(own);
    LinuxSaverOs::TakeXErrors();  // a member gone meanwhile asks for nothing
    return stride;
  };
  // llvmpipe rasterises at the flush: done before the wait, the present at
  // the tick is only the copy to the window.
  pacing.finish = [] { glFinish(); };
  // The picture goes to the server through the saver's connection.
  pacing.settle = [d] { XSync(d, False); };
  pacing.wait = [](double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  };
  if (log_ >= 0)
    pacing.presented = [this](const app::CVivevScreensaver::Presented& p) {
      char line[200];
      const int n = std::snprintf(
          line, sizeof line, "marevia-present pid %ld tick %lld moment %.3f shown %.4f stride %u own %u view %s\n",
          long(getpid()), static_cast<long long>(p.tick), p.moment, p.shown, p.stride, p.own,
          p.view == scene::ViewKind::Left    ? "left"
          : p.view == scene::ViewKind::Right ? "right"
                                              : "center");
      // One write per line: instances sharing the file never mix their lines.
      if (n > 0 && write(log_, line, size_t(n)) < 0) {
        close(log_);
        log_ = -1;
      }
    };
  saver.PaceFrames(std::move(pacing));
}

HackPanorama::~HackPanorama() {
  if (log_ >= 0) close(log_);
}

}  // namespace linuxos
