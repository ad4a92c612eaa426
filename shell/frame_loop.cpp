#include "shell/frame_loop.h"

#include <cstdio>

#include "shell/saver_timer.h"

namespace shell {

void RunSaverLoop(os::EventPump& pump, FrameHooks& hooks, std::span<RenderUnit> units,
                  FrameTimes* times) {
  while (!pump.QuitRead()) {
    if (pump.DispatchOne()) continue;
    if (pump.QuitRead()) break;
    pump.Sleep(10);
    if (hooks.ErrorMode())
      hooks.AnimateErrorBox();
    else
      RenderAllUnits(hooks, units, times);
  }
}

void RenderAllUnits(FrameHooks& hooks, std::span<RenderUnit> units, FrameTimes* times) {
  times->appTime = SaverTimer(TimerCommand::AppTime);
  times->elapsedTime = SaverTimer(TimerCommand::Elapsed);
  hooks.AdvanceFrame();
  hooks.ComposeFrameStatus();
  for (size_t i = 0; i < units.size(); ++i) {
    RenderUnit& u = units[i];
    hooks.ActivateUnit(int(i));
    if (!u.device) continue;
    HRESULT hr = u.device->TestCooperativeLevel();
    if (hr == D3DERR_DEVICELOST) return;
    if (hr == D3DERR_DEVICENOTRESET) {
      if (u.windowed) hooks.RefreshDisplayMode(int(i));
      if (u.objectsReset) {
        hooks.OnDeviceLost();
        u.objectsReset = false;
      }
      HRESULT reset = u.device->Reset(&u.presentParameters);
      if (FAILED(reset)) {
        hooks.ResetFailed(reset);
      } else {
        HRESULT rebuilt = hooks.OnDeviceReset();
        if (FAILED(rebuilt))
          hooks.ResetFailed(rebuilt);
        else
          u.objectsReset = true;
      }
    }
    hooks.DrawFrame();
  }
  for (size_t i = 0; i < units.size(); ++i) {
    hooks.ActivateUnit(int(i));
    if (units[i].device) units[i].device->Present();
  }
}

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

std::string FormatDeviceStatus(DeviceType type, uint32_t behaviour, const char* description) {
  bool hal = type == DeviceType::HAL;
  std::string s = hal ? "HAL" : type == DeviceType::SW ? "SW" : "REF";
  using namespace Behaviour;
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
