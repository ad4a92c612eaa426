// ScriptedGraphics: a Graphics (IDirect3D8) for tests. Adapters, modes, caps,
// format checks and device creation results are scripted; every call is
// logged; the devices it creates are RecordingDevices it keeps alive (as a
// Direct3D device lives while its objects do) so a test can see when the
// shell released them.
#pragma once
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/graphics.h"
#include "tests/fakes/recording_device.h"

namespace fakes {

// A RecordingDevice whose Reset result can be scripted.
class ScriptedDevice : public RecordingDevice {
 public:
  using RecordingDevice::RecordingDevice;
  HRESULT Reset(gfx::PresentParameters* params) override;
  HRESULT resetResult = S_OK;
  int resets = 0;
};

struct ScriptedDeviceType {
  gfx::DeviceType type = gfx::DeviceType::HAL;
  gfx::Caps caps;
  // Formats CheckDeviceType accepts (display = back buffer for full screen).
  std::set<gfx::Format> fullscreenFormats;
  // (display format, back-buffer format) pairs accepted windowed.
  std::set<std::pair<gfx::Format, gfx::Format>> windowedFormats;
};

struct ScriptedAdapter {
  gfx::AdapterIdentifier identifier;
  gfx::DisplayMode desktop;
  std::vector<gfx::DisplayMode> modes;
  gfx::MonitorHandle monitor = 0;
  std::vector<ScriptedDeviceType> types;
  // Depth formats that pass CheckDeviceFormat and CheckDepthStencilMatch.
  std::set<gfx::Format> depthFormats{gfx::Format::D16};
  std::set<gfx::Format> depthMismatches;  // pass the format check, fail the match
  std::set<gfx::Format> targetsWithoutDepth;  // render-target formats no depth format suits
};

// A HAL and a software device with hardware vertex processing and vs 1.1,
// all of the adapter's mode formats accepted full screen and the desktop
// format windowed.
ScriptedAdapter StandardAdapter(uint32_t width, uint32_t height, gfx::MonitorHandle monitor,
                                std::vector<gfx::DisplayMode> modes = {});

struct CreateRequest {
  uint32_t adapter;
  gfx::DeviceType type;
  gfx::WindowHandle focus;
  uint32_t behaviour;
  gfx::PresentParameters params;
};

class ScriptedGraphics : public gfx::Graphics {
 public:
  ScriptedGraphics();
  ~ScriptedGraphics() override;

  std::vector<ScriptedAdapter> adapters;
  // Results of the following CreateDevice calls in order; S_OK when empty.
  std::deque<HRESULT> createResults;
  // Or a rule over the request (used when set and createResults is empty).
  std::function<HRESULT(const CreateRequest&)> createRule;
  // Back-buffer size a windowed device gets when asked for 0 x 0.
  uint32_t windowWidth = 600, windowHeight = 400;

  std::vector<CreateRequest> creations;   // successful and failed
  std::vector<ScriptedDevice*> devices;   // every device made, in order
  std::vector<std::string> log;           // format and depth checks
  // The device is alive only through the fake's own reference: the shell let it go.
  bool Released(const ScriptedDevice* device) const { return device->RefCount() == 1; }
  uint32_t LiveDevices() const;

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
  const ScriptedDeviceType* Type(uint32_t adapter, gfx::DeviceType type) const;
};

}  // namespace fakes
