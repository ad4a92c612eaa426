#include "platform/linux/wayland/wayland_outputs.h"

namespace linuxos {

std::vector<DisplayRecord> DisplaysOfOutputs(const std::vector<OutputInfo>& outputs,
                                             std::vector<std::string>* refused) {
  std::vector<DisplayRecord> displays;
  for (const OutputInfo& o : outputs) {
    const int w = o.width > 0 ? o.width : o.modeWidth;
    const int h = o.height > 0 ? o.height : o.modeHeight;
    const std::string name = o.name.empty() ? "output " + std::to_string(o.id) : o.name;
    if (w < kMinOutputSide || h < kMinOutputSide || w > kMaxOutputSide || h > kMaxOutputSide) {
      if (refused)
        refused->push_back("output " + name + " is " + std::to_string(w) + "x" +
                           std::to_string(h) + ": sides of " + std::to_string(kMinOutputSide) +
                           " to " + std::to_string(kMaxOutputSide) +
                           " can be drawn on; it is left as it is");
      continue;
    }
    DisplayRecord d;
    d.name = name;
    d.screen = int(o.id);
    d.screenArea = {0, 0, w, h};
    d.desktopRect = {o.x, o.y, o.x + w, o.y + h};
    d.desktopMode = {uint32_t(w), uint32_t(h), uint32_t((o.refreshMilliHz + 500) / 1000),
                     gfx::Format::X8R8G8B8};
    d.modes.push_back(d.desktopMode);
    d.handle = MonitorHandleOf(displays.size());
    displays.push_back(d);
  }
  return displays;
}

}  // namespace linuxos
