// The saver loop and one frame over every render unit: input first, then a
// 10 ms sleep, then a frame; all units are drawn before any is presented.
// CD3DScreensaver drives these through FrameHooks; the status texts are the
// per-unit lines it composes for the application.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "gfx/device.h"
#include "os/window.h"

namespace shell {

// What a frame needs of one ScreenUnit.
struct RenderUnit {
  gfx::Device* device = nullptr;
  bool windowed = true;
  bool objectsReset = false;
  gfx::PresentParameters presentParameters;
};

class FrameHooks {
 public:
  virtual ~FrameHooks() = default;
  virtual void AdvanceFrame() {}
  virtual void ComposeFrameStatus() {}
  virtual void ActivateUnit(int unit) {}
  virtual void DrawFrame() {}
  virtual HRESULT OnDeviceLost() { return S_OK; }
  virtual HRESULT OnDeviceReset() { return S_OK; }
  // A windowed unit re-reads its adapter's desktop mode before a reset.
  virtual void RefreshDisplayMode(int unit) {}
  // Reset or the rebuild after it failed: the shell enters error mode.
  virtual void ResetFailed(HRESULT hr) {}
  virtual bool ErrorMode() const { return false; }
  virtual void AnimateErrorBox() {}
};

struct FrameTimes {
  float appTime = 0, elapsedTime = 0;
};

// Until the quit message is read: dispatch while events are pending, else
// sleep 10 ms and run a frame (or the error box).
void RunSaverLoop(os::EventPump& pump, FrameHooks& hooks, std::span<RenderUnit> units,
                  FrameTimes* times);

// One frame: the times, the scene advance, then every unit drawn (a lost
// device ends the frame with nothing presented), then every unit presented.
void RenderAllUnits(FrameHooks& hooks, std::span<RenderUnit> units, FrameTimes* times);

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

// Direct3D 8 device types and behaviour flags.
enum class DeviceType : uint32_t { HAL = 1, REF = 2, SW = 3 };
namespace Behaviour {
constexpr uint32_t PUREDEVICE = 0x10, SOFTWARE_VERTEXPROCESSING = 0x20,
                   HARDWARE_VERTEXPROCESSING = 0x40, MIXED_VERTEXPROCESSING = 0x80;
}
// "HAL (hw vp): <description cut to 299 characters>".
std::string FormatDeviceStatus(DeviceType type, uint32_t behaviour, const char* description);

}  // namespace shell
