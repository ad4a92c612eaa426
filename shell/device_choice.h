// The rules that turn the Graphics seam's adapters into devices and modes,
// apart from any saver: the shell enumerates and chooses with them, and so
// does every program that opens one windowed device as the saver's test
// window does (the snapshot tool, the storm, the device tests).
#pragma once
#include <cstdint>
#include <functional>

#include "gfx/graphics.h"
#include "gfx/ref.h"
#include "shell/saver_records.h"

namespace shell {

// What the application asks of a device.
struct DeviceRules {
  bool allowReference = false;
  bool useDepthBuffer = false;
  bool multithreaded = false;
  uint32_t minDepthBits = 16, minStencilBits = 0;
  // Accepts a vertex-processing kind for a device (CheckDeviceCaps); unset accepts all.
  std::function<HRESULT(const gfx::Caps& caps, uint32_t behaviour, gfx::Format format)> checkCaps;
};

// A windowed device's formats and vertex processing (ChooseWindowedFormat).
struct WindowedChoice {
  gfx::Format adapterFormat = gfx::Format::UNKNOWN;
  gfx::Format backBufferFormat = gfx::Format::UNKNOWN;
  uint32_t behaviour = 0;
  gfx::Format depthFormat = gfx::Format::UNKNOWN;
};

// Vertex-processing candidates of a device, from pure hardware down to
// software, the first the rules accept.
bool PickBehaviour(const DeviceRules& rules, const gfx::Caps& caps, gfx::Format format,
                   uint32_t* behaviour);
// The first depth format with the rules' bits that the device takes with target.
bool PickDepthFormat(gfx::Graphics& graphics, const DeviceRules& rules, uint32_t adapter,
                     gfx::DeviceType type, gfx::Format target, gfx::Format* depthFormat);
// One adapter's identifier, desktop mode, devices and their usable
// full-screen modes; its monitor is left for the caller to link.
HRESULT EnumerateAdapter(gfx::Graphics& graphics, const DeviceRules& rules, uint32_t index,
                         AdapterRecord& adapter);
// The device of an enumerated adapter a window uses: hardware unless
// disabled, else software, else (allowed) reference; kNoChoice when none can.
uint32_t PickWindowedDevice(const AdapterRecord& adapter, const DeviceRules& rules);
// The back-buffer format (desktop, A8R8G8B8, X8R8G8B8, A1R5G5B5, R5G6B5),
// vertex processing and depth format of that device in a window.
HRESULT ChooseWindowedFormat(gfx::Graphics& graphics, const DeviceRules& rules,
                             uint32_t adapterIndex, const AdapterRecord& adapter,
                             const DeviceRecord& device, WindowedChoice* choice);

gfx::PresentParameters PresentParametersFor(uint32_t width, uint32_t height, gfx::Format format,
                                            gfx::WindowHandle window, bool isWindowed,
                                            bool useDepthBuffer, gfx::Format depthFormat);
// A windowed unit's parameters; width and height 0 follow the window's client area.
gfx::PresentParameters WindowedPresentParameters(const WindowedChoice& choice,
                                                 const DeviceRules& rules,
                                                 gfx::WindowHandle window, uint32_t width,
                                                 uint32_t height);

// One windowed device on an adapter, chosen as the saver's windowed unit is.
struct WindowedDevice {
  gfx::DeviceType deviceType = gfx::DeviceType::HAL;
  WindowedChoice choice;
  gfx::PresentParameters params;  // with the device's completions
  gfx::Ref<gfx::Device> device;
};
// presentFlags are added to the unit's (a back buffer that is read back
// needs LOCKABLE_BACKBUFFER).
HRESULT OpenWindowedDevice(gfx::Graphics& graphics, const DeviceRules& rules,
                           uint32_t adapterIndex, gfx::WindowHandle window, uint32_t width,
                           uint32_t height, uint32_t presentFlags, WindowedDevice* out);

}  // namespace shell
