// EglContextSystem: EGL contexts on the Wayland saver's surfaces, for
// GlGraphics (gl_graphics.h). One configuration serves every surface (8-bit
// RGB, a 16-bit depth buffer where there is one, so the device can draw into
// the surface itself). Every surface swaps without waiting for the
// compositor: a hidden surface gets no frame callbacks and must not stop the
// loop; the pacing device's swaps are spaced to the output's refresh instead.
// Pairs with wayland_saver_os.h.
#pragma once
#include <cstdint>

#include "platform/linux/gl/gl_graphics.h"

namespace linuxos {

class WaylandSaverOs;

class EglContextSystem : public GlContextSystem {
 public:
  explicit EglContextSystem(WaylandSaverOs* os);
  ~EglContextSystem() override;

  // The EGL surface of a Wayland surface that is about to go (0 after).
  void ForgetSurface(void** eglSurface);

  const std::vector<DisplayRecord>& Displays() const override;
  bool WindowState(gfx::WindowHandle window, int* width, int* height, bool* alive) override;
  void* CreateContext(gfx::WindowHandle window) override;
  bool ProbeContextFits(gfx::WindowHandle window) override { return true; }
  bool MakeCurrent(gfx::WindowHandle window, void* context) override;
  void DestroyContext(void* context) override;
  void Swap(gfx::WindowHandle window) override;
  void SetSwapInterval(gfx::WindowHandle window, int interval) override;
  bool FramebufferHas(gfx::WindowHandle window, int depthBits) override;

 private:
  void* SurfaceOf(gfx::WindowHandle window);

  WaylandSaverOs* os_;
  void* display_ = nullptr;  // EGLDisplay
  void* config_ = nullptr;   // EGLConfig
  int depthBits_ = 0;
  gfx::WindowHandle pacing_ = 0;
  int64_t lastPacedSwapUs_ = 0;
};

}  // namespace linuxos
