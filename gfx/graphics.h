// The Graphics seam: the adapter-level operations of IDirect3D8 the shell
// uses to enumerate adapters, modes and formats and to create devices. The
// Windows back-end wraps IDirect3D8, the Linux back-end reports the OpenGL
// implementation (one adapter per display), tests use a scripted fake.
#pragma once
#include <cstdint>

#include "core/hresult.h"
#include "gfx/d3d8_types.h"
#include "gfx/device.h"

namespace gfx {

// Opaque platform handles: HWND/HMONITOR on Windows, X11 ids or the
// back-end's own numbers on Linux. 0 is "none".
using WindowHandle = uintptr_t;
using MonitorHandle = uintptr_t;

enum class DeviceType : uint32_t { HAL = 1, REF = 2, SW = 3 };

// D3DCREATE_... behaviour flags.
namespace Behaviour {
constexpr uint32_t MULTITHREADED = 0x4, PUREDEVICE = 0x10, SOFTWARE_VERTEXPROCESSING = 0x20,
                   HARDWARE_VERTEXPROCESSING = 0x40, MIXED_VERTEXPROCESSING = 0x80;
}
namespace DevCaps {
constexpr uint32_t HWTRANSFORMANDLIGHT = 0x00010000, PUREDEVICE = 0x00100000;
}
namespace Caps2 {
constexpr uint32_t CANRENDERWINDOWED = 0x00080000;
}
constexpr uint32_t ENUM_NO_WHQL_LEVEL = 2;
constexpr uint32_t SWAPEFFECT_DISCARD = 1, SWAPEFFECT_FLIP = 2, SWAPEFFECT_COPY = 3,
                   SWAPEFFECT_COPY_VSYNC = 4;
constexpr uint32_t PRESENT_INTERVAL_DEFAULT = 0, PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t VS_VERSION_1_0 = 0xFFFE0100, VS_VERSION_1_1 = 0xFFFE0101;

// D3DADAPTER_IDENTIFIER8.
struct AdapterIdentifier {
  char Driver[512] = {};
  char Description[512] = {};
  int64_t DriverVersion = 0;
  uint32_t VendorId = 0, DeviceId = 0, SubSysId = 0, Revision = 0;
  uint8_t DeviceIdentifier[16] = {};  // GUID bytes as stored in "Adapter ID"
  uint32_t WHQLLevel = 0;
};

// D3DDISPLAYMODE.
struct DisplayMode {
  uint32_t Width = 0, Height = 0, RefreshRate = 0;
  gfx::Format Format = gfx::Format::UNKNOWN;
};

// The part of D3DCAPS8 the saver reads; a back-end fills what it knows.
struct Caps {
  DeviceType Type = DeviceType::HAL;
  uint32_t AdapterOrdinal = 0;
  uint32_t Caps = 0, Caps2 = 0, Caps3 = 0;
  uint32_t PresentationIntervals = 0;
  uint32_t DevCaps = 0;
  uint32_t MaxTextureWidth = 0, MaxTextureHeight = 0;
  uint32_t MaxVertexShaderConst = 0;
  uint32_t VertexShaderVersion = 0;
  uint32_t PixelShaderVersion = 0;
};

// IDirect3D8, reference counted like the device.
class Graphics : public RefCounted {
 public:
  virtual uint32_t GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                       AdapterIdentifier* out) = 0;
  virtual uint32_t GetAdapterModeCount(uint32_t adapter) = 0;
  virtual HRESULT EnumAdapterModes(uint32_t adapter, uint32_t mode, DisplayMode* out) = 0;
  virtual HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* out) = 0;
  virtual HRESULT CheckDeviceType(uint32_t adapter, DeviceType type, Format displayFormat,
                                  Format backBufferFormat, bool windowed) = 0;
  virtual HRESULT CheckDeviceFormat(uint32_t adapter, DeviceType type, Format adapterFormat,
                                    uint32_t usage, ResourceType resourceType,
                                    Format checkFormat) = 0;
  virtual HRESULT CheckDepthStencilMatch(uint32_t adapter, DeviceType type,
                                         Format adapterFormat, Format renderTargetFormat,
                                         Format depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* out) = 0;
  virtual MonitorHandle GetAdapterMonitor(uint32_t adapter) = 0;
  // PresentParameters::hDeviceWindow carries the WindowHandle the device presents to.
  virtual HRESULT CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                               uint32_t behaviour, PresentParameters* params,
                               Device** out) = 0;
};

}  // namespace gfx
