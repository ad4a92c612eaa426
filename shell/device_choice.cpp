/*
 * Turns what the graphics layer reports about an adapter into a device, formats and vertex
 * processing that satisfy a DeviceRules. EnumerateAdapter collects modes and formats, then filters
 * them per device type through PickBehaviour and PickDepthFormat into an AdapterRecord. For a
 * window, OpenWindowedDevice runs the whole chain: enumerate, PickWindowedDevice,
 * ChooseWindowedFormat, present parameters, CreateDevice. Each step reads what the one before it
 * wrote, so the order is fixed. The same rules object goes through the chain, which keeps the
 * windowed choice consistent with the enumeration.
 */
#include "shell/device_choice.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "shell/saver_errors.h"

namespace shell {
namespace {

using gfx::Format;

// Marks the formats that end the search for a device's default 640 x 480 mode in EnumerateAdapter.
bool IsDefault16Bit(Format f) {
  return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5;
}

// Fixed table sizes for one enumeration. Once a table is full, further modes or formats are
// dropped and the enumeration goes on.
constexpr int kMaxCollectedModes = 1000, kMaxFormats = 200;

// A windowed back buffer in one of these formats, the desktop's first.
HRESULT TryWindowedFormat(gfx::Graphics& graphics, const DeviceRules& rules,
                          uint32_t adapterIndex, const DeviceRecord& d, WindowedChoice* choice) {
  // The last argument asks about windowed use, where the back buffer may differ from the adapter
  // format; EnumerateAdapter passes false and the same format twice.
  HRESULT hr = graphics.CheckDeviceType(adapterIndex, d.deviceType, choice->adapterFormat,
                                        choice->backBufferFormat, true);
  if (FAILED(hr)) return hr;
  if (!PickBehaviour(rules, d.caps, choice->backBufferFormat, &choice->behaviour)) return E_FAIL;
  // Added after PickBehaviour, so checkCaps sees only the bare vertex-processing kind.
  // EnumerateAdapter keeps the same order.
  if (rules.multithreaded) choice->behaviour |= gfx::Behaviour::MULTITHREADED;
  choice->depthFormat = Format::UNKNOWN;
  // A back buffer without a matching depth format counts as a failure, which makes
  // ChooseWindowedFormat go on to its next format.
  if (rules.useDepthBuffer && !PickDepthFormat(graphics, rules, adapterIndex, d.deviceType,
                                               choice->backBufferFormat, &choice->depthFormat))
    return E_FAIL;
  return S_OK;
}

}  // namespace

// Builds the candidate list from the caps, then asks checkCaps about each in turn. A device with
// HWTRANSFORMANDLIGHT but no PUREDEVICE gives hardware, mixed, software; one without
// HWTRANSFORMANDLIGHT gives software alone. On false, *behaviour is left untouched.
bool PickBehaviour(const DeviceRules& rules, const gfx::Caps& caps, Format format,
                   uint32_t* behaviour) {
  using namespace gfx::Behaviour;
  // Four is the most the code below can add: pure, hardware, mixed and software.
  uint32_t candidates[4];
  int n = 0;
  if (caps.DevCaps & gfx::DevCaps::HWTRANSFORMANDLIGHT) {
    if (caps.DevCaps & gfx::DevCaps::PUREDEVICE)
      candidates[n++] = HARDWARE_VERTEXPROCESSING | PUREDEVICE;
    candidates[n++] = HARDWARE_VERTEXPROCESSING;
    candidates[n++] = MIXED_VERTEXPROCESSING;
  }
  candidates[n++] = SOFTWARE_VERTEXPROCESSING;
  for (int i = 0; i < n; ++i) {
    if (!rules.checkCaps || SUCCEEDED(rules.checkCaps(caps, candidates[i], format))) {
      *behaviour = candidates[i];
      return true;
    }
  }
  return false;
}

bool PickDepthFormat(gfx::Graphics& graphics, const DeviceRules& rules, uint32_t adapter,
                     gfx::DeviceType type, Format target, Format* depthFormat) {
  struct Candidate {
    Format format;
    uint32_t depth, stencil;
    // Set for the formats without stencil bits, which are passed over as soon as the rules ask for
    // any stencil.
    bool stencilExact;  // stencil must be 0
  };
  // The order is the preference, so a small format wins over a deeper one. With 16 depth and 8
  // stencil bits asked for, D16 and D24X8 fall out on stencil and D15S1 on depth (15 < 16), so
  // D24S8 is the first one the device is asked about.
  static constexpr Candidate kCandidates[] = {
      {Format::D16, 16, 0, true},      {Format::D15S1, 15, 1, false},
      {Format::D24X8, 24, 0, true},    {Format::D24S8, 24, 8, false},
      {Format::D24X4S4, 24, 4, false}, {Format::D32, 32, 0, true},
  };
  for (const Candidate& c : kCandidates) {
    if (rules.minDepthBits > c.depth) continue;
    if (c.stencilExact ? rules.minStencilBits != 0 : rules.minStencilBits > c.stencil) continue;
    if (FAILED(graphics.CheckDeviceFormat(adapter, type, target, gfx::Usage::DEPTHSTENCIL,
                                          gfx::ResourceType::SURFACE, c.format)))
      continue;
    // A format the device supports as a depth surface may still not work with this render target,
    // so both checks must pass. The target also stands in for the adapter format.
    if (FAILED(graphics.CheckDepthStencilMatch(adapter, type, target, target, c.format)))
      continue;
    *depthFormat = c.format;
    return true;
  }
  return false;
}

HRESULT EnumerateAdapter(gfx::Graphics& graphics, const DeviceRules& rules, uint32_t index,
                         AdapterRecord& a) {
  // The order matters later: devices are stored in it, and PickWindowedDevice walks them in it.
  // REF is last so that allowReference can cut it off by count alone.
  gfx::DeviceType types[3] = {gfx::DeviceType::HAL, gfx::DeviceType::SW, gfx::DeviceType::REF};
  const int typeCount = rules.allowReference ? 3 : 2;

  // Reset first because the result of the query is not checked; the same goes for the desktop mode
  // and the device caps below.
  a.identifier = gfx::AdapterIdentifier{};
  graphics.GetAdapterIdentifier(index, gfx::ENUM_NO_WHQL_LEVEL, &a.identifier);
  a.desktopMode = gfx::DisplayMode{};
  graphics.GetAdapterDisplayMode(index, &a.desktopMode);
  a.monitorIndex = kNoIndex;
  a.deviceCount = 0;
  a.currentDevice = 0;
  a.leaveBlack = false;

  // The modes of at least 640 x 400, once per size and format whatever the
  // refresh rate, and the formats in order of first appearance.
  std::vector<gfx::DisplayMode> modes(kMaxCollectedModes);
  Format formats[kMaxFormats];
  int modeCount = 0, formatCount = 0;
  // The desktop format takes slot 0 even if no listed mode uses it. The canDoWindowed test below
  // relies on that slot.
  formats[formatCount++] = a.desktopMode.Format;
  const uint32_t available = graphics.GetAdapterModeCount(index);
  for (uint32_t i = 0; i < available; ++i) {
    gfx::DisplayMode dm;
    if (FAILED(graphics.EnumAdapterModes(index, i, &dm))) continue;
    if (dm.Width < 640 || dm.Height < 400) continue;
    bool seen = false;
    for (int k = 0; k < modeCount && !seen; ++k)
      seen = modes[k].Width == dm.Width && modes[k].Height == dm.Height &&
             modes[k].Format == dm.Format;
    if (seen || modeCount == kMaxCollectedModes) continue;
    dm.RefreshRate = 0;
    modes[modeCount++] = dm;
    bool known = false;
    for (int k = 0; k < formatCount && !known; ++k) known = formats[k] == dm.Format;
    if (!known && formatCount < kMaxFormats) formats[formatCount++] = dm.Format;
  }
  // Ascending by width, then height; within one size the higher format number comes first. The
  // devices' mode lists inherit this order, and mode indices refer to it.
  std::sort(modes.begin(), modes.begin() + modeCount,
            [](const gfx::DisplayMode& x, const gfx::DisplayMode& y) {
              if (x.Width != y.Width) return x.Width < y.Width;
              if (x.Height != y.Height) return x.Height < y.Height;
              return uint32_t(x.Format) > uint32_t(y.Format);
            });

  for (int t = 0; t < typeCount; ++t) {
    const gfx::DeviceType type = types[t];
    // The slot is claimed only when deviceCount goes up at the end of the loop. A type without
    // usable modes leaves the count alone, and the next type overwrites its slot.
    DeviceRecord& d = a.devices[a.deviceCount];
    d.deviceType = type;
    d.caps = gfx::Caps{};
    graphics.GetDeviceCaps(index, type, &d.caps);
    d.modeCount = 0;
    d.currentMode = 0;
    d.canDoWindowed = false;

    bool accepted[kMaxFormats] = {};
    uint32_t behaviour[kMaxFormats] = {};
    Format depth[kMaxFormats] = {};
    for (int f = 0; f < formatCount; ++f) {
      depth[f] = Format::UNKNOWN;
      if (FAILED(graphics.CheckDeviceType(index, type, formats[f], formats[f], false))) continue;
      // Raised as soon as the type accepts one format, before the rules are applied. The
      // hasCompatible flags further down need a mode that passed the rules too, so an adapter can
      // have hardware that is not compatible.
      if (type == gfx::DeviceType::SW) a.hasSoftware = true;
      if (type == gfx::DeviceType::HAL) a.hasHal = true;
      if (!PickBehaviour(rules, d.caps, formats[f], &behaviour[f])) continue;
      accepted[f] = true;
      if (rules.multithreaded) behaviour[f] |= gfx::Behaviour::MULTITHREADED;
      if (rules.useDepthBuffer &&
          !PickDepthFormat(graphics, rules, index, type, formats[f], &depth[f]))
        accepted[f] = false;
    }

    for (int m = 0; m < modeCount; ++m) {
      for (int f = 0; f < formatCount; ++f) {
        // Formats are unique in the table, so a mode matches at most one entry and is stored at
        // most once per device.
        if (modes[m].Format != formats[f] || !accepted[f]) continue;
        if (d.modeCount == uint32_t(kMaxModesPerDevice)) break;
        d.modes[d.modeCount++] = {modes[m].Width, modes[m].Height, formats[f], behaviour[f],
                                  depth[f]};
      }
    }

    // Picks the default mode: the first 640 x 480 one in a 16-bit format, else the last 640 x 480
    // one, else index 0.
    for (uint32_t m = 0; m < d.modeCount; ++m) {
      if (d.modes[m].width != 640 || d.modes[m].height != 480) continue;
      d.currentMode = m;
      if (IsDefault16Bit(d.modes[m].format)) break;
    }

    if (accepted[0] && (d.caps.Caps2 & gfx::Caps2::CANRENDERWINDOWED)) d.canDoWindowed = true;

    if (d.modeCount > 0) {
      ++a.deviceCount;
      if (type == gfx::DeviceType::SW) a.hasCompatibleSoftware = true;
      if (type == gfx::DeviceType::HAL) a.hasCompatibleHal = true;
    }
  }
  return S_OK;
}

// Hardware returns at once. Software overwrites an earlier choice, while reference counts only if
// no software device was taken. With hardware disabled and HAL, SW and REF stored in slots 0 to 2,
// all able to run windowed, the result is 1.
uint32_t PickWindowedDevice(const AdapterRecord& a, const DeviceRules& rules) {
  uint32_t chosen = kNoChoice;
  bool softwareTaken = false;
  for (uint32_t i = 0; i < a.deviceCount; ++i) {
    const DeviceRecord& d = a.devices[i];
    if (!d.canDoWindowed) continue;
    if (d.deviceType == gfx::DeviceType::HAL && !a.disableHardware) return i;
    if (d.deviceType == gfx::DeviceType::SW) {
      chosen = i;
      softwareTaken = true;
    }
    if (d.deviceType == gfx::DeviceType::REF && rules.allowReference && !softwareTaken)
      chosen = i;
  }
  return chosen;
}

HRESULT ChooseWindowedFormat(gfx::Graphics& graphics, const DeviceRules& rules,
                             uint32_t adapterIndex, const AdapterRecord& a,
                             const DeviceRecord& device, WindowedChoice* choice) {
  const Format backBufferFormats[] = {a.desktopMode.Format, Format::A8R8G8B8, Format::X8R8G8B8,
                                      Format::A1R5G5B5, Format::R5G6B5};
  for (Format f : backBufferFormats) {
    // Each attempt fills a fresh local, so *choice changes only on success and never holds parts
    // of a rejected format.
    WindowedChoice c;
    c.adapterFormat = a.desktopMode.Format;
    c.backBufferFormat = f;
    if (SUCCEEDED(TryWindowedFormat(graphics, rules, adapterIndex, device, &c))) {
      *choice = c;
      return S_OK;
    }
  }
  return E_FAIL;
}

// Fills the fields common to windowed and full-screen use. The swap effect and presentation
// interval are not set here; WindowedPresentParameters adds them for a window.
gfx::PresentParameters PresentParametersFor(uint32_t width, uint32_t height, Format format,
                                            gfx::WindowHandle window, bool isWindowed,
                                            bool useDepthBuffer, Format depthFormat) {
  gfx::PresentParameters p;
  p.BackBufferWidth = width;
  p.BackBufferHeight = height;
  p.BackBufferFormat = format;
  p.BackBufferCount = 1;
  p.MultiSampleType = 0;
  p.hDeviceWindow = reinterpret_cast<void*>(window);
  p.Windowed = isWindowed;
  p.EnableAutoDepthStencil = useDepthBuffer;
  p.AutoDepthStencilFormat = depthFormat;
  p.Flags = 0;
  p.FullScreen_RefreshRateInHz = 0;
  return p;
}

gfx::PresentParameters WindowedPresentParameters(const WindowedChoice& choice,
                                                 const DeviceRules& rules,
                                                 gfx::WindowHandle window, uint32_t width,
                                                 uint32_t height) {
  gfx::PresentParameters p = PresentParametersFor(width, height, choice.backBufferFormat, window,
                                                  true, rules.useDepthBuffer, choice.depthFormat);
  p.SwapEffect = gfx::SWAPEFFECT_COPY_VSYNC;
  p.FullScreen_PresentationInterval = gfx::PRESENT_INTERVAL_DEFAULT;
  return p;
}

HRESULT OpenWindowedDevice(gfx::Graphics& graphics, const DeviceRules& rules,
                           uint32_t adapterIndex, gfx::WindowHandle window, uint32_t width,
                           uint32_t height, uint32_t presentFlags, WindowedDevice* out) {
  // Three devices of 1500 modes each: too large for the stack.
  std::unique_ptr<AdapterRecord> adapter(new (std::nothrow) AdapterRecord());
  if (!adapter) return E_OUTOFMEMORY;
  // Must be tested here: EnumerateAdapter does not check the index and returns S_OK whatever its
  // queries report.
  if (adapterIndex >= graphics.GetAdapterCount()) return E_FAIL;
  HRESULT hr = EnumerateAdapter(graphics, rules, adapterIndex, *adapter);
  if (FAILED(hr)) return hr;
  const uint32_t device = PickWindowedDevice(*adapter, rules);
  if (device == kNoChoice) return SAVERERR_NO_HARDWARE_DEVICE;
  // Writes straight into out, so after a later failure out can hold a choice without a new device.
  hr = ChooseWindowedFormat(graphics, rules, adapterIndex, *adapter, adapter->devices[device],
                            &out->choice);
  if (FAILED(hr)) return hr;
  out->deviceType = adapter->devices[device].deviceType;
  out->params = WindowedPresentParameters(out->choice, rules, window, width, height);
  out->params.Flags |= presentFlags;
  // Lets go of a device that out still holds from an earlier call before the new one is created
  // for the window.
  out->device.Reset();
  return graphics.CreateDevice(adapterIndex, out->deviceType, window, out->choice.behaviour,
                               &out->params, out->device.Put());
}

}  // namespace shell
