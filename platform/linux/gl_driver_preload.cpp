#include "platform/linux/gl_driver_preload.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace linuxos {

unsigned DefaultRasterThreads(unsigned cores) {
  constexpr unsigned kMostThreads = 6;
  if (cores == 0) return 1;
  return cores < kMostThreads ? cores : kMostThreads;
}

void ApplyRasterThreadDefault() {
  if (std::getenv("LP_NUM_THREADS")) return;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  char value[16];
  std::snprintf(value, sizeof value, "%u", DefaultRasterThreads(cores > 0 ? unsigned(cores) : 0));
  setenv("LP_NUM_THREADS", value, 0);
}

GlDriverPreload::GlDriverPreload() {
  // Two threads use Xlib at once from here on (each on its own connection).
  XInitThreads();
  thread_ = std::thread([this] { Run(); });
}

GlDriverPreload::~GlDriverPreload() {
  Release();
  thread_.join();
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
