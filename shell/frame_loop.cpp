/*
 * Turns the frame loop's figures into a rate and two status texts. UpdateFrameRate averages over a
 * span held in the caller's FrameStatistics, and ComposeFrameStatus hands its result to
 * FormatFrameStatus. FormatDeviceStatus works from the device's type, creation flags and
 * description. Nothing is kept here between calls.
 */
#include "shell/frame_loop.h"

#include <cstdio>

#include "shell/saver_timer.h"

namespace shell {

// The rate is an average over the span: 75 frames in 1.25 s give 60. On false, *fps keeps its last
// value while the frames go on counting.
bool UpdateFrameRate(FrameStatistics& stats, float now, float* fps) {
  ++stats.frameCount;
  float span = now - stats.lastStatusTime;
  if (!(span > 1.0f)) return false;
  *fps = float(stats.frameCount) / span;
  stats.frameCount = 0;
  stats.lastStatusTime = now;
  return true;
}

std::string FormatFrameStatus(float fps, uint32_t width, uint32_t height,
                              gfx::Format displayFormat, bool useDepthBuffer,
                              gfx::Format depthFormat) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.02f fps (%dx%dx%d)", double(fps), int(width), int(height),
                displayFormat == gfx::Format::X8R8G8B8 ? 32 : 16);
  std::string s = buf;
  if (!useDepthBuffer) return s;
  switch (depthFormat) {
    case gfx::Format::D32: s += " (D32)"; break;
    case gfx::Format::D15S1: s += " (D15S1)"; break;
    case gfx::Format::D24S8: s += " (D24S8)"; break;
    case gfx::Format::D24X8: s += " (D24X8)"; break;
    case gfx::Format::D24X4S4: s += " (D24X4S4)"; break;
    case gfx::Format::D16: s += " (D16)"; break;
    default: break;
  }
  return s;
}

std::string FormatDeviceStatus(gfx::DeviceType type, uint32_t behaviour, const char* description) {
  bool hal = type == gfx::DeviceType::HAL;
  std::string s = hal ? "HAL" : type == gfx::DeviceType::SW ? "SW" : "REF";
  using namespace gfx::Behaviour;
  // The pure test comes first because such a device also carries the hardware flag and would
  // otherwise be shown as plain hw vp.
  if ((behaviour & HARDWARE_VERTEXPROCESSING) && (behaviour & PUREDEVICE))
    s += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
  else if (behaviour & HARDWARE_VERTEXPROCESSING)
    s += hal ? " (hw vp)" : " (simulated hw vp)";
  else if (behaviour & MIXED_VERTEXPROCESSING)
    s += hal ? " (mixed vp)" : " (simulated mixed vp)";
  else if (behaviour & SOFTWARE_VERTEXPROCESSING)
    s += " (sw vp)";
  if (hal && description) {
    s += ": ";
    s += std::string(description).substr(0, 299);
  }
  return s;
}

}  // namespace shell
