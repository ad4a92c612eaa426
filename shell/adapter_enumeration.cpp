// Direct3D adapters, their device types and usable full-screen modes, and
// the rules that pick a device and mode per monitor (or a window format),
// including the step down to a smaller mode after a failed creation.
#include <algorithm>
#include <new>
#include <vector>

#include "shell/d3d_screensaver.h"

namespace shell {
namespace {

using gfx::Format;

bool Is32Bit(Format f) { return f == Format::X8R8G8B8 || f == Format::A8R8G8B8; }

bool Is16Bit(Format f) {
  constexpr Format X4R4G4B4 = Format(30);
  return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5 ||
         f == Format::A4R4G4B4 || f == X4R4G4B4;
}

bool IsDefault16Bit(Format f) {
  return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5;
}

constexpr int kMaxCollectedModes = 1000, kMaxFormats = 200;

}  // namespace

bool CD3DScreensaver::PickBehaviour(const gfx::Caps& caps, Format format, uint32_t* behaviour) {
  using namespace gfx::Behaviour;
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
    if (SUCCEEDED(CheckDeviceCaps(caps, candidates[i], format))) {
      *behaviour = candidates[i];
      return true;
    }
  }
  return false;
}

bool CD3DScreensaver::PickDepthFormat(uint32_t adapter, gfx::DeviceType type, Format target,
                                      Format* depthFormat) {
  struct Candidate {
    Format format;
    uint32_t depth, stencil;
    bool stencilExact;  // stencil must be 0
  };
  static constexpr Candidate kCandidates[] = {
      {Format::D16, 16, 0, true},      {Format::D15S1, 15, 1, false},
      {Format::D24X8, 24, 0, true},    {Format::D24S8, 24, 8, false},
      {Format::D24X4S4, 24, 4, false}, {Format::D32, 32, 0, true},
  };
  for (const Candidate& c : kCandidates) {
    if (minDepthBits > c.depth) continue;
    if (c.stencilExact ? minStencilBits != 0 : minStencilBits > c.stencil) continue;
    if (FAILED(direct3D->CheckDeviceFormat(adapter, type, target, gfx::Usage::DEPTHSTENCIL,
                                           gfx::ResourceType::SURFACE, c.format)))
      continue;
    if (FAILED(direct3D->CheckDepthStencilMatch(adapter, type, target, target, c.format)))
      continue;
    *depthFormat = c.format;
    return true;
  }
  return false;
}

HRESULT CD3DScreensaver::EnumerateAdapters() {
  gfx::DeviceType types[3] = {gfx::DeviceType::HAL, gfx::DeviceType::SW, gfx::DeviceType::REF};
  const int typeCount = allowReference ? 3 : 2;

  const uint32_t count = direct3D->GetAdapterCount();
  for (uint32_t index = 0; index < count && index < uint32_t(kMaxAdapters); ++index) {
    if (!adapters[index]) {
      // Three devices of 1500 modes each: a failed allocation is a result, not an exception.
      adapters[index].reset(new (std::nothrow) AdapterRecord());
      if (!adapters[index]) return E_OUTOFMEMORY;
    }
    AdapterRecord& a = *adapters[index];
    a.identifier = gfx::AdapterIdentifier{};
    direct3D->GetAdapterIdentifier(index, gfx::ENUM_NO_WHQL_LEVEL, &a.identifier);
    a.desktopMode = gfx::DisplayMode{};
    direct3D->GetAdapterDisplayMode(index, &a.desktopMode);
    a.monitorIndex = kNoIndex;
    a.deviceCount = 0;
    a.currentDevice = 0;
    a.leaveBlack = false;

    // A device off the desktop has no monitor handle; never link it by 0.
    const gfx::MonitorHandle monitor = direct3D->GetAdapterMonitor(index);
    for (uint32_t m = 0; monitor && m < monitorCount; ++m) {
      if (monitors[m].monitorHandle == monitor) {
        a.monitorIndex = m;
        monitors[m].adapterIndex = index;
        break;
      }
    }

    // The modes of at least 640 x 400, once per size and format whatever the
    // refresh rate, and the formats in order of first appearance.
    std::vector<gfx::DisplayMode> modes(kMaxCollectedModes);
    Format formats[kMaxFormats];
    int modeCount = 0, formatCount = 0;
    formats[formatCount++] = a.desktopMode.Format;
    const uint32_t available = direct3D->GetAdapterModeCount(index);
    for (uint32_t i = 0; i < available; ++i) {
      gfx::DisplayMode dm;
      if (FAILED(direct3D->EnumAdapterModes(index, i, &dm))) continue;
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
    std::sort(modes.begin(), modes.begin() + modeCount, [](const gfx::DisplayMode& x, const gfx::DisplayMode& y) {
      if (x.Width != y.Width) return x.Width < y.Width;
      if (x.Height != y.Height) return x.Height < y.Height;
      return uint32_t(x.Format) > uint32_t(y.Format);
    });

    for (int t = 0; t < typeCount; ++t) {
      const gfx::DeviceType type = types[t];
      DeviceRecord& d = a.devices[a.deviceCount];
      d.deviceType = type;
      d.caps = gfx::Caps{};
      direct3D->GetDeviceCaps(index, type, &d.caps);
      d.modeCount = 0;
      d.currentMode = 0;
      d.canDoWindowed = false;

      bool accepted[kMaxFormats] = {};
      uint32_t behaviour[kMaxFormats] = {};
      Format depth[kMaxFormats] = {};
      for (int f = 0; f < formatCount; ++f) {
        depth[f] = Format::UNKNOWN;
        if (FAILED(direct3D->CheckDeviceType(index, type, formats[f], formats[f], false)))
          continue;
        if (type == gfx::DeviceType::SW) a.hasSoftware = true;
        if (type == gfx::DeviceType::HAL) a.hasHal = true;
        if (!PickBehaviour(d.caps, formats[f], &behaviour[f])) continue;
        accepted[f] = true;
        if (multithreaded) behaviour[f] |= gfx::Behaviour::MULTITHREADED;
        if (useDepthBuffer && !PickDepthFormat(index, type, formats[f], &depth[f]))
          accepted[f] = false;
      }

      for (int m = 0; m < modeCount; ++m) {
        for (int f = 0; f < formatCount; ++f) {
          if (modes[m].Format != formats[f] || !accepted[f]) continue;
          if (d.modeCount == uint32_t(kMaxModesPerDevice)) break;
          d.modes[d.modeCount++] = {modes[m].Width, modes[m].Height, formats[f], behaviour[f],
                                    depth[f]};
        }
      }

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
    ++adapterCount;
  }
  return S_OK;
}

bool CD3DScreensaver::StepDownMode(DeviceRecord& device) {
  if (device.currentMode >= device.modeCount) return false;
  const ModeRecord current = device.modes[device.currentMode];
  const uint32_t pixels = current.width * current.height;
  const bool current32 = Is32Bit(current.format);
  uint32_t best = kNoChoice, bestPixels = 0;
  bool best32 = false;
  for (uint32_t i = 0; i < device.modeCount; ++i) {
    if (i == device.currentMode) continue;
    const ModeRecord& m = device.modes[i];
    const bool m32 = Is32Bit(m.format);
    // The same size in 16-bit colour first.
    if (current32 && m.width == current.width && m.height == current.height && !m32) {
      device.currentMode = i;
      return true;
    }
    const uint32_t p = m.width * m.height;
    if (p >= pixels) continue;
    if (best32 && p < bestPixels) continue;
    if (p > bestPixels || (!best32 && m32)) {
      best = i;
      bestPixels = p;
      best32 = m32;
    }
  }
  if (best == kNoChoice) return false;
  device.currentMode = best;
  return true;
}

bool CD3DScreensaver::PickBestAdapter(uint32_t* adapterIndex) {
  uint32_t software = kNoIndex;
  for (uint32_t m = 0; m < monitorCount; ++m) {
    const uint32_t i = monitors[m].adapterIndex;
    if (i >= adapterCount || !adapters[i]) continue;
    if (adapters[i]->hasCompatibleHal) {
      *adapterIndex = i;
      return true;
    }
    if (adapters[i]->hasCompatibleSoftware) software = i;
  }
  *adapterIndex = software;
  return software != kNoIndex;
}

HRESULT CD3DScreensaver::ChooseFullscreenDevice(AdapterRecord& a, uint32_t* deviceIndex) {
  uint32_t chosen = kNoChoice;
  bool softwareTaken = false;
  for (uint32_t i = 0; i < a.deviceCount; ++i) {
    const gfx::DeviceType type = a.devices[i].deviceType;
    if (type == gfx::DeviceType::HAL && !a.disableHardware) {
      chosen = i;
      break;
    }
    if (type == gfx::DeviceType::SW) {
      chosen = i;
      softwareTaken = true;
    }
    if (type == gfx::DeviceType::REF && allowReference && !softwareTaken) chosen = i;
  }
  if (chosen == kNoChoice) return SAVERERR_NO_HARDWARE_DEVICE;
  *deviceIndex = chosen;
  return S_OK;
}

void CD3DScreensaver::ChooseFullscreenMode(AdapterRecord& a, DeviceRecord& d) {
  d.currentMode = kNoChoice;
  if (a.preferredWidth != 0) {
    for (uint32_t i = 0; i < d.modeCount; ++i) {
      const ModeRecord& m = d.modes[i];
      if (m.width == a.preferredWidth && m.height == a.preferredHeight &&
          m.format == a.preferredFormat) {
        d.currentMode = i;
        break;
      }
    }
  }
  if (d.currentMode != kNoChoice) return;
  if (d.deviceType == gfx::DeviceType::SW) {
    // The lowest mode, 16-bit colour preferred, for a software rasterizer;
    // 400-line modes never count, not even as the first pick.
    uint32_t pick = kNoChoice;
    for (uint32_t i = 0; i < d.modeCount; ++i) {
      const ModeRecord& m = d.modes[i];
      if (m.height == 400) continue;
      if (pick == kNoChoice || m.height < d.modes[pick].height ||
          (m.height == d.modes[pick].height && !Is16Bit(d.modes[pick].format)))
        pick = i;
    }
    d.currentMode = pick == kNoChoice ? 0 : pick;
    return;
  }
  d.currentMode = 0;
  bool found = false;
  for (uint32_t i = 0; i < d.modeCount; ++i) {
    const ModeRecord& m = d.modes[i];
    if (m.width != a.desktopMode.Width || m.height != a.desktopMode.Height) continue;
    if (!found) d.currentMode = i;
    found = true;
    if (Is32Bit(m.format)) {
      d.currentMode = i;
      break;
    }
  }
}

HRESULT CD3DScreensaver::ChooseWindowedDevice(uint32_t adapterIndex, WindowedChoice* choice) {
  AdapterRecord& a = *adapters[adapterIndex];
  a.currentDevice = kNoChoice;
  bool softwareTaken = false;
  for (uint32_t i = 0; i < a.deviceCount; ++i) {
    const DeviceRecord& d = a.devices[i];
    if (!d.canDoWindowed) continue;
    if (d.deviceType == gfx::DeviceType::HAL && !a.disableHardware) {
      a.currentDevice = i;
      break;
    }
    if (d.deviceType == gfx::DeviceType::SW) {
      a.currentDevice = i;
      softwareTaken = true;
    }
    if (d.deviceType == gfx::DeviceType::REF && allowReference && !softwareTaken) a.currentDevice = i;
  }
  if (a.currentDevice == kNoChoice) {
    a.currentDevice = 0;  // keep an index the dialogs and status texts can use
    return SAVERERR_NO_HARDWARE_DEVICE;
  }
  const Format backBufferFormats[] = {a.desktopMode.Format, Format::A8R8G8B8, Format::X8R8G8B8,
                                      Format::A1R5G5B5, Format::R5G6B5};
  for (Format f : backBufferFormats) {
    WindowedChoice c;
    c.adapterFormat = a.desktopMode.Format;
    c.backBufferFormat = f;
    if (SUCCEEDED(TryWindowedFormat(adapterIndex, &c))) {
      *choice = c;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CD3DScreensaver::TryWindowedFormat(uint32_t adapterIndex, WindowedChoice* choice) {
  AdapterRecord& a = *adapters[adapterIndex];
  const DeviceRecord& d = a.devices[a.currentDevice];
  HRESULT hr = direct3D->CheckDeviceType(adapterIndex, d.deviceType, choice->adapterFormat,
                                         choice->backBufferFormat, true);
  if (FAILED(hr)) return hr;
  if (!PickBehaviour(d.caps, choice->backBufferFormat, &choice->behaviour)) return E_FAIL;
  if (multithreaded) choice->behaviour |= gfx::Behaviour::MULTITHREADED;
  choice->depthFormat = Format::UNKNOWN;
  if (useDepthBuffer &&
      !PickDepthFormat(adapterIndex, d.deviceType, choice->backBufferFormat, &choice->depthFormat))
    return E_FAIL;
  return S_OK;
}

}  // namespace shell
