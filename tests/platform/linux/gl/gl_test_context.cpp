#include "tests/platform/linux/gl/gl_test_context.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/linux/gl/gl_window.h"

namespace gltest {
namespace {

gl::GlWindow* g_window = nullptr;

// The context goes when the tests are done, before the leak check: llvmpipe
// keeps the textures the last frame drew referenced from that frame's binned
// scene until the context is destroyed (or the next frame starts), and it may
// store those references off 8-byte alignment, where LeakSanitizer does not
// look: a program that exits with the context alive can then show textures
// it deleted as leaked blocks inside the driver.
class ContextTeardown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!g_window) return;
    delete g_window;  // SDL makes the context non-current before destroying it
    g_window = nullptr;
    SDL_Quit();
  }
};

[[maybe_unused]] ::testing::Environment* const g_teardown =
    ::testing::AddGlobalTestEnvironment(new ContextTeardown);

}  // namespace

bool ContextReady() {
  static const bool ready = [] {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "no display for the OpenGL tests (%s): run them under xvfb-run\n",
                   SDL_GetError());
      return false;
    }
    std::string error;
    g_window = gl::GlWindow::Create("test_gl", 64, 64, false, &error);
    if (!g_window) std::fprintf(stderr, "no OpenGL 3.3 context: %s\n", error.c_str());
    return g_window != nullptr;
  }();
  return ready && g_window;
}

void MakeCurrent() {
  if (ContextReady()) g_window->MakeCurrent();
}

gl::GlDevice* MakeDevice(uint32_t width, uint32_t height) {
  if (!ContextReady()) return nullptr;
  gl::GlDevice* d = nullptr;
  if (FAILED(gl::GlDevice::Create(width, height, gfx::Format::D16, nullptr, &d))) return nullptr;
  return d;
}

Rgb PixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y) {
  const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
  return {p[0], p[1], p[2]};
}

}  // namespace gltest
