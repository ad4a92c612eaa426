// The Graphics seam on IDirect3D8: adapters, modes, caps and format checks
// pass straight through (our records carry Direct3D 8's values); CreateDevice
// returns the Device wrapper of d3d8_device.h.
#pragma once
#include <memory>

#include "gfx/graphics.h"
#include "platform/win32/d3d8_device.h"

namespace win32 {

// Owns the Direct3D runtime for as long as it lives. The destructor is private, so an instance
// can't live on the stack or be deleted through this type; its life ends through the base class.
class D3D8Graphics : public gfx::Graphics {
 public:
  // Takes ownership. Direct3D8::Create can return null, so test its result before passing it here:
  // Get() dereferences it unchecked.
  explicit D3D8Graphics(std::unique_ptr<Direct3D8> runtime);
  // The pointer is borrowed: no reference is added, so don't release it or keep it beyond this
  // object.
  IDirect3D8* Get() const { return runtime_->Get(); }

  uint32_t GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                               gfx::AdapterIdentifier* out) override;
  uint32_t GetAdapterModeCount(uint32_t adapter) override;
  // mode counts from 0 and must stay below GetAdapterModeCount for the same adapter.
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
  // params is both input and output, so a caller that needs its original request must keep a copy.
  HRESULT CreateDevice(uint32_t adapter, gfx::DeviceType type, gfx::WindowHandle focusWindow,
                       uint32_t behaviour, gfx::PresentParameters* params,
                       gfx::Device** out) override;

 private:
  ~D3D8Graphics() override = default;
  std::unique_ptr<Direct3D8> runtime_;
};

}  // namespace win32
