/*
 * Answers the capability questions and device creation of a Graphics from tables a test fills in.
 * StandardAdapter builds one table entry, and the test may edit it before handing the fake to the
 * code it drives. The query methods only read these tables, while the two depth checks also write
 * to the log. CreateDevice records each request, picks a scripted result and keeps its own
 * reference to each device made, so reference counts show later whether the caller let go.
 */
#include "tests/fakes/scripted_graphics.h"

#include <cstdio>

namespace fakes {

using gfx::Format;

HRESULT ScriptedDevice::Reset(gfx::PresentParameters* params) {
  ++resets;
  // The attempt is already counted, and a scripted failure returns before the base class sees the
  // call. The result stays in force until the test changes it.
  if (FAILED(resetResult)) return resetResult;
  // A windowed back buffer keeps the window's size.
  if (params && params->BackBufferWidth == 0) return RecordingDevice::Reset(nullptr);
  return RecordingDevice::Reset(params);
}

ScriptedAdapter StandardAdapter(uint32_t width, uint32_t height, gfx::MonitorHandle monitor,
                                std::vector<gfx::DisplayMode> modes) {
  ScriptedAdapter a;
  a.desktop = {width, height, 60, Format::X8R8G8B8};
  // The list is taken by value so that an empty one can be filled in here. For 1024 x 768 it
  // becomes two sizes in two formats each, four modes in all.
  if (modes.empty()) {
    modes = {{640, 480, 60, Format::R5G6B5}, {640, 480, 60, Format::X8R8G8B8},
             {width, height, 60, Format::R5G6B5}, {width, height, 60, Format::X8R8G8B8}};
  }
  a.modes = modes;
  a.monitor = monitor;
  std::snprintf(a.identifier.Description, sizeof a.identifier.Description, "Scripted %ux%u",
                width, height);
  // The low byte of the monitor handle shifts the whole pattern, so adapters get different
  // identifiers: handle 0x100 starts at 0xA0 and 0x101 at 0xA1. Handles a multiple of 256 apart
  // would get the same one.
  for (int i = 0; i < 16; ++i) a.identifier.DeviceIdentifier[i] = uint8_t(0xA0 + i + monitor);
  for (gfx::DeviceType t : {gfx::DeviceType::HAL, gfx::DeviceType::SW}) {
    ScriptedDeviceType d;
    d.type = t;
    d.caps.Type = t;
    d.caps.DevCaps = t == gfx::DeviceType::HAL ? gfx::DevCaps::HWTRANSFORMANDLIGHT : 0;
    d.caps.Caps2 = gfx::Caps2::CANRENDERWINDOWED;
    d.caps.VertexShaderVersion = gfx::VS_VERSION_1_1;
    for (const auto& m : modes) d.fullscreenFormats.insert(m.Format);
    // A list supplied by the caller may lack the desktop's format, so it is added here; the set
    // drops the duplicate when it is already there.
    d.fullscreenFormats.insert(a.desktop.Format);
    for (Format f : {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::A1R5G5B5})
      d.windowedFormats.insert({a.desktop.Format, f});
    a.types.push_back(d);
  }
  return a;
}

ScriptedGraphics::ScriptedGraphics() = default;  // its first reference is the test's own

ScriptedGraphics::~ScriptedGraphics() {
  for (ScriptedDevice* d : devices) d->Release();
}

// Each comparison adds 0 or 1. A count above one means someone besides this fake still holds the
// device.
uint32_t ScriptedGraphics::LiveDevices() const {
  uint32_t n = 0;
  for (const ScriptedDevice* d : devices) n += d->RefCount() > 1;
  return n;
}

// Null stands for both an unknown adapter and a type the adapter lacks. The pointer leads into the
// adapters vector, so it must not be kept across a change to that vector.
const ScriptedDeviceType* ScriptedGraphics::Type(uint32_t adapter, gfx::DeviceType type) const {
  if (adapter >= adapters.size()) return nullptr;
  for (const auto& t : adapters[adapter].types)
    if (t.type == type) return &t;
  return nullptr;
}

uint32_t ScriptedGraphics::GetAdapterCount() { return uint32_t(adapters.size()); }

HRESULT ScriptedGraphics::GetAdapterIdentifier(uint32_t adapter, uint32_t,
                                               gfx::AdapterIdentifier* out) {
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  *out = adapters[adapter].identifier;
  return S_OK;
}

uint32_t ScriptedGraphics::GetAdapterModeCount(uint32_t adapter) {
  return adapter < adapters.size() ? uint32_t(adapters[adapter].modes.size()) : 0;
}

HRESULT ScriptedGraphics::EnumAdapterModes(uint32_t adapter, uint32_t mode, gfx::DisplayMode* out) {
  if (adapter >= adapters.size() || mode >= adapters[adapter].modes.size())
    return D3DERR_INVALIDCALL;
  *out = adapters[adapter].modes[mode];
  return S_OK;
}

HRESULT ScriptedGraphics::GetAdapterDisplayMode(uint32_t adapter, gfx::DisplayMode* out) {
  if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
  *out = adapters[adapter].desktop;
  return S_OK;
}

HRESULT ScriptedGraphics::CheckDeviceType(uint32_t adapter, gfx::DeviceType type, Format display,
                                          Format back, bool windowed) {
  const ScriptedDeviceType* t = Type(adapter, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  // With the standard tables, an X8R8G8B8 display with an A8R8G8B8 back buffer passes windowed but
  // fails full screen, where the two formats must be equal.
  const bool ok = windowed ? t->windowedFormats.count({display, back}) > 0
                           : display == back && t->fullscreenFormats.count(display) > 0;
  return ok ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT ScriptedGraphics::CheckDeviceFormat(uint32_t adapter, gfx::DeviceType type,
                                            Format adapterFormat, uint32_t usage,
                                            gfx::ResourceType, Format check) {
  char line[96];
  std::snprintf(line, sizeof line, "CheckDeviceFormat(%u,%u,%u,%u)", adapter, uint32_t(type),
                uint32_t(adapterFormat), uint32_t(check));
  // Logged before the tests below, so refused questions show up too.
  log.push_back(line);
  // The usage must be exactly DEPTHSTENCIL; combined with another flag it is refused.
  if (adapter >= adapters.size() || usage != gfx::Usage::DEPTHSTENCIL) return D3DERR_NOTAVAILABLE;
  const ScriptedAdapter& a = adapters[adapter];
  return a.depthFormats.count(check) && !a.targetsWithoutDepth.count(adapterFormat)
             ? S_OK
             : D3DERR_NOTAVAILABLE;
}

HRESULT ScriptedGraphics::CheckDepthStencilMatch(uint32_t adapter, gfx::DeviceType type,
                                                 Format adapterFormat, Format target,
                                                 Format depth) {
  char line[96];
  std::snprintf(line, sizeof line, "CheckDepthStencilMatch(%u,%u,%u,%u)", adapter, uint32_t(type),
                uint32_t(target), uint32_t(depth));
  log.push_back(line);
  if (adapter >= adapters.size()) return D3DERR_NOTAVAILABLE;
  const ScriptedAdapter& a = adapters[adapter];
  // A format has to be in depthFormats to pass. Listing it in depthMismatches alone makes it fail
  // both checks.
  return a.depthFormats.count(depth) && !a.depthMismatches.count(depth) ? S_OK
                                                                        : D3DERR_NOTAVAILABLE;
}

HRESULT ScriptedGraphics::GetDeviceCaps(uint32_t adapter, gfx::DeviceType type, gfx::Caps* out) {
  const ScriptedDeviceType* t = Type(adapter, type);
  if (!t) return D3DERR_NOTAVAILABLE;
  *out = t->caps;
  return S_OK;
}

gfx::MonitorHandle ScriptedGraphics::GetAdapterMonitor(uint32_t adapter) {
  return adapter < adapters.size() ? adapters[adapter].monitor : 0;
}

HRESULT ScriptedGraphics::CreateDevice(uint32_t adapter, gfx::DeviceType type,
                                       gfx::WindowHandle focus, uint32_t behaviour,
                                       gfx::PresentParameters* params, gfx::Device** out) {
  *out = nullptr;
  CreateRequest request{adapter, type, focus, behaviour, params ? *params : gfx::PresentParameters{}};
  // Stored before the result is chosen, so a failed attempt leaves its request here but adds
  // nothing to devices.
  creations.push_back(request);
  HRESULT hr = S_OK;
  // Queued results come before the rule. With a failure and then S_OK queued, the first call
  // fails, the second succeeds without asking createRule, and the third goes to the rule if one is
  // set.
  if (!createResults.empty()) {
    hr = createResults.front();
    createResults.pop_front();
  } else if (createRule) {
    hr = createRule(request);
  }
  if (FAILED(hr)) return hr;
  uint32_t w = request.params.BackBufferWidth, h = request.params.BackBufferHeight;
  // One zero is enough to replace both sides: 800 x 0 gives the window's size, not 800 wide.
  if (w == 0 || h == 0) {
    w = windowWidth;
    h = windowHeight;
  }
  auto* device = new ScriptedDevice(w, h);
  // The new object's first reference goes to the caller and this one stays here, so the count
  // falls back to one when the caller releases its own.
  device->AddRef();  // ours, dropped in the destructor
  devices.push_back(device);
  *out = device;
  return S_OK;
}

}  // namespace fakes
