// GlxContextSystem: GLX contexts on the X11 saver's windows, for GlGraphics
// (gl_graphics.h). A context is made with its window's configuration, which
// belongs to one X screen. Pairs with linux_saver_os.h (windows, displays).
#pragma once
#include "platform/linux/gl/gl_graphics.h"

namespace linuxos {

class LinuxSaverOs;

class GlxContextSystem : public GlContextSystem {
 public:
  explicit GlxContextSystem(LinuxSaverOs* os) : os_(os) {}

  const std::vector<DisplayRecord>& Displays() const override;
  bool WindowState(gfx::WindowHandle window, int* width, int* height, bool* alive) override;
  void* CreateContext(gfx::WindowHandle window) override;
  bool ProbeContextFits(gfx::WindowHandle window) override;
  bool MakeCurrent(gfx::WindowHandle window, void* context) override;
  void DestroyContext(void* context) override;
  void Swap(gfx::WindowHandle window) override;
  bool StillThere(gfx::WindowHandle window) override;
  void SetSwapInterval(gfx::WindowHandle window, int interval) override;
  bool FramebufferHas(gfx::WindowHandle window, int depthBits) override;

 private:
  LinuxSaverOs* os_;
};

}  // namespace linuxos
