// GlGraphics: the gfx::Graphics seam (IDirect3D8) on OpenGL, whichever
// window system gives the contexts (GLX on X11, EGL on Wayland: a
// GlContextSystem). One adapter per display, as a multi-head card shows
// itself: identified by the GL vendor and renderer, offering the display's
// modes in X8R8G8B8 and R5G6B5, HAL caps with vertex shaders 1.1, hardware
// transform and windowed rendering, the depth formats the GL device makes.
// CreateDevice makes an OpenGL 3.3 core context on the unit's window and a
// gl::GlDevice presenting to it, behind a GlUnitDevice that makes that
// context current for each call (each display may be its own X screen, and
// a GLX context serves one screen). Pairs with gl_device.h.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "platform/linux/x11/desktop_layout.h"

namespace linuxos {

// What a window system lends the GL adapter: its displays, and contexts
// made current on its windows. Contexts are opaque to the adapter.
class GlContextSystem {
 public:
  virtual ~GlContextSystem() = default;
  virtual const std::vector<DisplayRecord>& Displays() const = 0;
  // The window's drawable size and whether it can still be drawn on; false
  // for a window that is not the system's.
  virtual bool WindowState(gfx::WindowHandle window, int* width, int* height, bool* alive) = 0;
  // An OpenGL 3.3 core context for the window (0: the probe's, drawing on
  // none); null when there is none.
  virtual void* CreateContext(gfx::WindowHandle window) = 0;
  // Whether the probe's context can draw on the window.
  virtual bool ProbeContextFits(gfx::WindowHandle window) = 0;
  // Current on the window, or on none (window 0, or a window that is gone);
  // a null context releases the current one.
  virtual bool MakeCurrent(gfx::WindowHandle window, void* context) = 0;
  virtual void DestroyContext(void* context) = 0;
  virtual void Swap(gfx::WindowHandle window) = 0;
  // Asks the window system whether the window still exists: one of another
  // client can be destroyed before the news of it has been read.
  virtual bool StillThere(gfx::WindowHandle) { return true; }
  virtual void SetSwapInterval(gfx::WindowHandle window, int interval) = 0;
  // The window's framebuffer is double-buffered 8-bit RGB with this depth.
  virtual bool FramebufferHas(gfx::WindowHandle window, int depthBits) = 0;
};

// 16 bytes that name a GL implementation: the same for the same vendor and
// renderer strings, on every run.
void DeviceIdentifierOf(const std::string& vendor, const std::string& renderer,
                        uint8_t out[16]);

class GlGraphics : public gfx::Graphics {
 public:
  // Null when the system gives no OpenGL 3.3 core context. The system
  // outlives the adapter and its devices.
  static GlGraphics* Create(GlContextSystem* system);

  uint32_t GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                               gfx::AdapterIdentifier* out) override;
  uint32_t GetAdapterModeCount(uint32_t adapter) override;
  HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, gfx::DisplayMode* out) override;
  HRESULT GetAdapterDisplayMode(uint32_t adapter, gfx::DisplayMode* out) override;
  HRESULT CheckDeviceType(uint32_t adapter, gfx::DeviceType type, gfx::Format displayFormat,
                          gfx::Format backBufferFormat, bool windowed) override;
  HRESULT CheckDeviceFormat(uint32_t adapter, gfx::DeviceType type, gfx::Format adapterFormat,
                            uint32_t usage, gfx::ResourceType resourceType,
                            gfx::Format checkFormat) override;
  HRESULT CheckDepthStencilMatch(uint32_t adapter, gfx::DeviceType type,
                                 gfx::Format adapterFormat, gfx::Format renderTargetFormat,
                                 gfx::Format depthStencilFormat) override;
  HRESULT GetDeviceCaps(uint32_t adapter, gfx::DeviceType type, gfx::Caps* out) override;
  gfx::MonitorHandle GetAdapterMonitor(uint32_t adapter) override;
  HRESULT CreateDevice(uint32_t adapter, gfx::DeviceType type, gfx::WindowHandle focusWindow,
                       uint32_t behaviour, gfx::PresentParameters* params,
                       gfx::Device** out) override;

 private:
  explicit GlGraphics(GlContextSystem* system) : os_(system) {}
  ~GlGraphics() override;
  bool ValidAdapter(uint32_t adapter) const;

  GlContextSystem* os_;
  std::string vendor_, renderer_, version_;
  int maxTexture_ = 4096;
  void* spareContext_ = nullptr;  // the probe's context, handed to the first device it fits
};

}  // namespace linuxos
