/*
 * Gives the OpenGL tests one shared window, made on first request, devices that are only created
 * once that window exists, and a reader for single pixels of an RGBA read-back.
 */
#include "tests/gl/gl_test_context.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/linux/gl_window.h"

namespace gltest {

bool ContextReady() {
  // The initialiser runs once per process, so a failure is kept too: later calls return false
  // without a retry or a second message.
  static gl::GlWindow* window = [] {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "no display for the OpenGL tests (%s): run them under xvfb-run\n",
                   SDL_GetError());
      return static_cast<gl::GlWindow*>(nullptr);
    }
    std::string error;
    gl::GlWindow* w = gl::GlWindow::Create("test_gl", 64, 64, false, &error);
    if (!w) std::fprintf(stderr, "no OpenGL 3.3 context: %s\n", error.c_str());
    return w;
  }();
  return window != nullptr;
}

gl::GlDevice* MakeDevice(uint32_t width, uint32_t height) {
  if (!ContextReady()) return nullptr;
  gl::GlDevice* d = nullptr;
  if (FAILED(gl::GlDevice::Create(width, height, gfx::Format::D16, nullptr, &d))) return nullptr;
  return d;
}

Rgb PixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  // Rows are packed without padding, four bytes a pixel: at width 400, pixel (150, 5) starts at (5
  // * 400 + 150) * 4 = 8600.
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace gltest
