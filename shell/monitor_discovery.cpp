// The display devices of the desktop, one record each (mirroring drivers
// take no slot), with their rectangles on the virtual desktop.
#include <cstdio>

#include "shell/saver_parts.h"

namespace shell {

// index walks the system's devices while count walks the records, so they part after a skipped
// driver: with device 1 mirroring, device 2 lands in record 1.
void MonitorTable::Discover(os::SaverOs& os) {
  count = 0;
  for (uint32_t index = 0; count < uint32_t(kMaxMonitors); ++index) {
    os::DisplayDevice device;
    if (!os.GetDisplayDevice(index, &device)) break;
    if (device.StateFlags & os::DisplayDeviceFlags::MIRRORING_DRIVER) continue;
    MonitorRecord& m = records[count++];
    m = MonitorRecord{};
    // The string is ended by force, since the copy below reads up to a zero byte.
    device.DeviceString[sizeof device.DeviceString - 1] = 0;
    std::snprintf(m.adapterName, sizeof m.adapterName, "%s", device.DeviceString);
    m.adapterIndex = kNoIndex;
    // A detached device still keeps its record, with an empty rectangle and handle 0, which
    // CreateSaverWindows passes over in Full mode.
    if (device.StateFlags & os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP) {
      const os::DisplaySettings& settings = device.current;
      const bool primary = device.StateFlags & os::DisplayDeviceFlags::PRIMARY_DEVICE;
      // The primary monitor sets the origin of the virtual desktop; others can lie at negative
      // positions.
      m.screenRect.left = primary ? 0 : settings.PositionX;
      m.screenRect.top = primary ? 0 : settings.PositionY;
      m.screenRect.right = m.screenRect.left + int32_t(settings.PelsWidth);
      m.screenRect.bottom = m.screenRect.top + int32_t(settings.PelsHeight);
      m.monitorHandle = os.MonitorFromRect(m.screenRect, os::MonitorFlags::DEFAULTTONULL);
    }
  }
}

MonitorRecord* MonitorTable::Find(gfx::MonitorHandle handle) {
  for (uint32_t m = 0; m < count; ++m)
    if (records[m].monitorHandle == handle) return &records[m];
  return nullptr;
}

}  // namespace shell
