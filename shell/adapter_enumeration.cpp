// The saver's table of Direct3D adapters, filled by device_choice.h's
// enumeration with the application's rules, and the choices of a device and
// mode per monitor (or a window's device and format), including the step
// down to a smaller mode after a failed creation.
#include <new>

#include "shell/d3d_screensaver.h"

namespace shell {
namespace {

using gfx::Format;

// Fills the adapter table and makes the choices that rest on it. EnumerateAdapters builds the
// records and links each to its monitor; PickBestAdapter then walks those links, and the Choose
// methods pick a device and mode, or a window's formats, from a filled record. A choice is stored
// as an index in the record itself, which is where StepDownMode finds the mode to step down from.
// Monitors must be discovered before the enumeration, or no adapter gets a link.
bool Is32Bit(Format f) { return f == Format::X8R8G8B8 || f == Format::A8R8G8B8; }

bool Is16Bit(Format f) {
  constexpr Format X4R4G4B4 = Format(30);
  return f == Format::R5G6B5 || f == Format::X1R5G5B5 || f == Format::A1R5G5B5 ||
         f == Format::A4R4G4B4 || f == X4R4G4B4;
}

}  // namespace

// Works on a copy, so deviceRules_ itself stays without checkCaps. The lambda holds this, so the
// returned rules must not outlive the saver.
DeviceRules CD3DScreensaver::Rules() {
  DeviceRules rules = deviceRules_;
  rules.checkCaps = [this](const gfx::Caps& caps, uint32_t behaviour, Format format) {
    return CheckDeviceCaps(caps, behaviour, format);
  };
  return rules;
}

bool CD3DScreensaver::PickDepthFormat(uint32_t adapter, gfx::DeviceType type, Format target,
                                      Format* depthFormat) {
  // The shell:: is needed: inside the class the plain name finds this member, not the free
  // function.
  return shell::PickDepthFormat(*direct3D_, Rules(), adapter, type, target, depthFormat);
}

// The count grows from whatever the table holds, so FollowMonitorChange clears the table before it
// enumerates again. Adapters past kMaxAdapters are ignored.
HRESULT CD3DScreensaver::EnumerateAdapters() {
  const DeviceRules rules = Rules();
  const uint32_t count = direct3D_->GetAdapterCount();
  for (uint32_t index = 0; index < count && index < uint32_t(kMaxAdapters); ++index) {
    std::unique_ptr<AdapterRecord>& record = adapters_.records[index];
    if (!record) {
      // Three devices of 1500 modes each: a failed allocation is a result, not an exception.
      record.reset(new (std::nothrow) AdapterRecord());
      if (!record) return E_OUTOFMEMORY;
    }
    AdapterRecord& a = *record;
    HRESULT hr = EnumerateAdapter(*direct3D_, rules, index, a);
    if (FAILED(hr)) return hr;
    // A device off the desktop has no monitor handle; never link it by 0.
    const gfx::MonitorHandle monitor = direct3D_->GetAdapterMonitor(index);
    for (uint32_t m = 0; monitor && m < monitors_.count; ++m) {
      if (monitors_[m].monitorHandle == monitor) {
        a.monitorIndex = m;
        monitors_[m].adapterIndex = index;
        break;
      }
    }
    // Counted only once filled and linked, so an adapter whose enumeration failed stays outside
    // the count.
    ++adapters_.count;
  }
  return S_OK;
}

// Each step either leaves 32-bit colour at the same size or lowers the pixel count, so repeated
// calls run out of modes and return false. On false currentMode is unchanged.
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
      // Returns at once, even if a smaller mode was already noted in best.
      device.currentMode = i;
      return true;
    }
    const uint32_t p = m.width * m.height;
    // Only strictly fewer pixels qualify: from 1024x768 (786432), 800x600 (480000) does, another
    // 1024x768 mode does not.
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

// On false *adapterIndex is kNoIndex. An adapter that no monitor links to is never picked.
bool CD3DScreensaver::PickBestAdapter(uint32_t* adapterIndex) {
  uint32_t software = kNoIndex;
  for (uint32_t m = 0; m < monitors_.count; ++m) {
    const uint32_t i = monitors_[m].adapterIndex;
    const AdapterRecord* a = adapters_.Get(i);
    if (!a) continue;
    if (a->hasCompatibleHal) {
      *adapterIndex = i;
      return true;
    }
    // No return here: a later monitor may still have usable hardware.
    if (a->hasCompatibleSoftware) software = i;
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
      // Keeps a reference device later in the list from replacing the software one; a software
      // device does replace an earlier reference device.
      softwareTaken = true;
    }
    if (type == gfx::DeviceType::REF && deviceRules_.allowReference && !softwareTaken) chosen = i;
  }
  if (chosen == kNoChoice) return SAVERERR_NO_HARDWARE_DEVICE;
  *deviceIndex = chosen;
  return S_OK;
}

// Tries the preferred mode first, which needs width, height and format all equal; a preferred
// width of 0 means there is none. Without a match, a software device gets a low mode and any other
// device one of the desktop's size.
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
      // At equal height a pick that is not 16-bit gives way: 640x480 X8R8G8B8 is replaced by a
      // later 640x480 R5G6B5, which then stays.
      if (pick == kNoChoice || m.height < d.modes[pick].height ||
          (m.height == d.modes[pick].height && !Is16Bit(d.modes[pick].format)))
        pick = i;
    }
    d.currentMode = pick == kNoChoice ? 0 : pick;
    return;
  }
  // Mode 0 stands if none has the desktop's size. Otherwise the first of that size is taken, until
  // the first 32-bit one of that size replaces it and ends the search.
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

// adapterIndex must name a record in the table, as it is used without a check.
HRESULT CD3DScreensaver::ChooseWindowedDevice(uint32_t adapterIndex, WindowedChoice* choice) {
  AdapterRecord& a = *adapters_.Get(adapterIndex);
  const DeviceRules rules = Rules();
  a.currentDevice = PickWindowedDevice(a, rules);
  if (a.currentDevice == kNoChoice) {
    a.currentDevice = 0;  // keep an index the dialogs and status texts can use
    return SAVERERR_NO_HARDWARE_DEVICE;
  }
  return ChooseWindowedFormat(*direct3D_, rules, adapterIndex, a, a.devices[a.currentDevice],
                              choice);
}

}  // namespace shell
