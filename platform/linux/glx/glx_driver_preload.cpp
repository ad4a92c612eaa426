#include "platform/linux/glx/glx_driver_preload.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <system_error>

namespace linuxos {

GlDriverPreload::GlDriverPreload() {
  // Two threads use Xlib at once from here on (each on its own connection).
  XInitThreads();
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to spare (a process or memory limit): the main thread loads
    // the driver when it makes its context, as it would without this.
  }
}

GlDriverPreload::~GlDriverPreload() {
  Release();
  if (thread_.joinable()) thread_.join();
}

void GlDriverPreload::Release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    release_ = true;
  }
  released_.notify_one();
}

void GlDriverPreload::Run() {
  // No display: nothing to load; the main thread reports it.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  // The first GLX request on a connection sets up its screens, which loads
  // the driver.
  glXQueryExtensionsString(d, DefaultScreen(d));
  {
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this] { return release_; });
  }
  XCloseDisplay(d);
}

}  // namespace linuxos
