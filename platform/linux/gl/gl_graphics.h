// GlGraphics: the gfx::Graphics seam (IDirect3D8) on GLX. One adapter per
// display, as a multi-head card shows itself: identified by the GL vendor
// and renderer, offering the display's modes in X8R8G8B8 and R5G6B5, HAL
// caps with vertex shaders 1.1, hardware transform and windowed rendering,
// the depth formats the GL device makes. CreateDevice makes an OpenGL 3.3
// core context on the unit's window and a gl::GlDevice presenting to it,
// behind a GlUnitDevice that makes that context current for each call (each
// display may be its own X screen, and a GLX context serves one screen).
// Pairs with linux_saver_os.h (windows, displays) and gl_device.h.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/graphics.h"

namespace linuxos {

class LinuxSaverOs;

// 16 bytes that name a GL implementation: the same for the same vendor and
// renderer strings, on every run.
void DeviceIdentifierOf(const std::string& vendor, const std::string& renderer,
                        uint8_t out[16]);

class GlGraphics : public gfx::Graphics {
 public:
  // Null when the display has no GLX 1.3 or no OpenGL 3.3 core context.
  static GlGraphics* Create(LinuxSaverOs* os);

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
  explicit GlGraphics(LinuxSaverOs* os) : os_(os) {}
  ~GlGraphics() override;
  bool ValidAdapter(uint32_t adapter) const;

  LinuxSaverOs* os_;
  std::string vendor_, renderer_, version_;
  int maxTexture_ = 4096;
  void* spareContext_ = nullptr;  // the probe's context, handed to the first device on its screen
  int spareScreen_ = 0;
};

}  // namespace linuxos
