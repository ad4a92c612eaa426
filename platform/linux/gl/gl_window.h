// An SDL2 window with an OpenGL 3.3 core context, and the PresentTarget the
// GlDevice shows its back buffer on. Pairs with gl_device.h.
#pragma once
#include <cstdint>
#include <string>

#include "platform/linux/gl/gl_device.h"

struct SDL_Window;

namespace gl {

class GlWindow : public PresentTarget {
 public:
  // A window with the given client size; hidden windows serve headless
  // rendering. Without a depth buffer (depthBits 0) the device draws
  // offscreen and copies at Present. Empty on failure, with the reason in
  // *error.
  static GlWindow* Create(const char* title, int clientWidth, int clientHeight, bool visible,
                          std::string* error, int depthBits = 0);
  ~GlWindow() override;

  SDL_Window* Window() const { return window_; }
  uint32_t WindowId() const;
  void DrawableSize(int* width, int* height) override;
  void Swap() override;
  bool CanDrawDirectly(uint32_t width, uint32_t height, gfx::Format depthFormat) override;
  void MakeCurrent();
  // The framebuffer's depth bits (at least those asked for; -1 without 8-bit colour).
  int DepthBits() const { return depthBits_; }

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  int depthBits_ = 0;
};

}  // namespace gl
