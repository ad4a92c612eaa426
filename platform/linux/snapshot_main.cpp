// marevia-snapshot: renders one moment of the saver to a PNG, headless
// (a hidden SDL window gives the OpenGL context; the device draws offscreen).
#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/clock.h"
#include "platform/linux/gl_device.h"
#include "platform/linux/gl_window.h"
#include "platform/linux/png_writer.h"
#include "platform/linux/snapshot_moment.h"

namespace {

const char kUsage[] =
    "usage: marevia-snapshot --time T --size WxH [--seed N] [--view center|left|right]\n"
    "                        [--brightness B] [--speed S] --out FILE.png\n";

bool ParseNumber(const char* s, double* out) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(s, &end);
  if (errno || !end || end == s || *end) return false;
  *out = v;
  return true;
}

// Decimal digits only (no sign, no blanks), so that "-1" cannot wrap around.
bool ParseInt(const char* s, long min, long max, long* out) {
  if (!(*s >= '0' && *s <= '9')) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  if (errno || !end || *end || v < min || v > max) return false;
  *out = v;
  return true;
}

bool ParseSize(const char* s, unsigned* w, unsigned* h) {
  const char* x = std::strchr(s, 'x');
  if (!x) return false;
  const std::string width(s, x);
  long lw = 0, lh = 0;
  if (!ParseInt(width.c_str(), 1, 8192, &lw) || !ParseInt(x + 1, 1, 8192, &lh)) return false;
  *w = unsigned(lw);
  *h = unsigned(lh);
  return true;
}

bool KnownOption(const std::string& a) {
  for (const char* name : {"--time", "--size", "--seed", "--view", "--brightness", "--speed",
                           "--out"}) {
    if (a == name) return true;
  }
  return false;
}

bool ParseOptions(int argc, char** argv, snapshot::SnapshotOptions* o, std::string* error) {
  bool haveTime = false, haveSize = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (!KnownOption(a)) {
      *error = "unknown option " + a;
      return false;
    }
    if (i + 1 >= argc) {
      *error = "missing value after " + a;
      return false;
    }
    const char* v = argv[++i];
    long n = 0;
    if (a == "--time") {
      // Written so that NaN fails too.
      if (!ParseNumber(v, &o->time) || !(o->time >= 0 && o->time <= 86400)) {
        *error = "--time wants seconds from 0 to 86400";
        return false;
      }
      haveTime = true;
    } else if (a == "--size") {
      unsigned w = 0, h = 0;
      if (!ParseSize(v, &w, &h)) {
        *error = "--size wants WxH, each 1 to 8192";
        return false;
      }
      o->width = w;
      o->height = h;
      haveSize = true;
    } else if (a == "--seed") {
      if (!ParseInt(v, 0, 0xFFFFFFFFL, &n)) {
        *error = "--seed wants a number from 0 to 4294967295";
        return false;
      }
      o->seed = uint32_t(n);
    } else if (a == "--view") {
      std::string s = v;
      if (s == "center") o->view = snapshot::View::Center;
      else if (s == "left") o->view = snapshot::View::Left;
      else if (s == "right") o->view = snapshot::View::Right;
      else {
        *error = "--view wants center, left or right";
        return false;
      }
    } else if (a == "--brightness") {
      if (!ParseInt(v, 1, 9, &n)) {
        *error = "--brightness wants 1 to 9";
        return false;
      }
      o->brightness = int(n);
    } else if (a == "--speed") {
      if (!ParseInt(v, 1, 9, &n)) {
        *error = "--speed wants 1 to 9";
        return false;
      }
      o->speed = int(n);
    } else if (a == "--out") {
      o->out = v;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  if (!haveTime || !haveSize || o->out.empty()) {
    *error = "--time, --size and --out are required";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  snapshot::SnapshotOptions options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marevia-snapshot: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "marevia-snapshot: no display (%s); run it under xvfb-run\n",
                 SDL_GetError());
    return 1;
  }
  gl::GlWindow* window = gl::GlWindow::Create("marevia-snapshot", 64, 64, false, &error);
  if (!window) {
    std::fprintf(stderr, "marevia-snapshot: no OpenGL 3.3 context (%s)\n", error.c_str());
    SDL_Quit();
    return 1;
  }
  gl::GlDevice* device = nullptr;
  int status = 1;
  if (SUCCEEDED(gl::GlDevice::Create(options.width, options.height, gfx::Format::D16, nullptr,
                                     &device))) {
    core::VirtualClock clock;
    core::SetClock(&clock);
    HRESULT hr = snapshot::RenderMoment(*device, clock, options);
    core::SetClock(nullptr);
    if (FAILED(hr)) {
      std::fprintf(stderr, "marevia-snapshot: rendering failed (0x%08X)\n", unsigned(hr));
    } else if (!linuxos::WritePngRgb(options.out, device->Width(), device->Height(),
                                     device->ReadBackBufferRGBA(), &error)) {
      std::fprintf(stderr, "marevia-snapshot: %s: %s\n", options.out.c_str(), error.c_str());
    } else {
      status = 0;
    }
    device->Release();
  } else {
    std::fprintf(stderr, "marevia-snapshot: cannot create the OpenGL device\n");
  }
  delete window;
  SDL_Quit();
  return status;
}
