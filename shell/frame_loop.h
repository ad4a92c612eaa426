// The frame loop's figures: the frame-rate statistics and the per-unit status
// texts CD3DScreensaver composes for the application.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/d3d8_types.h"
#include "gfx/graphics.h"

namespace shell {

// Frame statistics: counts frames; once more than a second has passed since
// the last update, sets *fps and returns true.
struct FrameStatistics {
  uint32_t frameCount = 0;
  float lastStatusTime = 0;
};
bool UpdateFrameRate(FrameStatistics& stats, float now, float* fps);

// "59.50 fps (1024x768x32) (D16)"; no depth suffix when useDepthBuffer is false
// or the format has no name.
std::string FormatFrameStatus(float fps, uint32_t width, uint32_t height,
                              gfx::Format displayFormat, bool useDepthBuffer,
                              gfx::Format depthFormat);

// "HAL (hw vp): <description cut to 299 characters>".
std::string FormatDeviceStatus(gfx::DeviceType type, uint32_t behaviour, const char* description);

}  // namespace shell
