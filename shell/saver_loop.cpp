// The frame loop of the drawing modes: messages first, then a short sleep
// and one frame; a frame draws every unit before any is presented. Lost
// devices skip the frame, devices that need a reset are reset and rebuilt.
#include <cstdio>
#include <cstring>

#include "shell/d3d_screensaver.h"
#include "shell/saver_timer.h"

namespace shell {

HRESULT CD3DScreensaver::RunSaverLoop() {
  // No window: nothing can show the saver or end it; the error stays recorded.
  if (!mainWindow_) return S_OK;
  PreparePasswordCheck();
  SaverTimer(TimerCommand::Start);
  if (!error_.errorMode) {
    HRESULT hr = PrepareScene();
    if (FAILED(hr)) return hr;
    StartRendering();
  }
  if (mode_ == SaverMode::Full) os_.SetScreenSaverRunning(true);

  bool quit = false;
  while (!quit) {
    if (os_.PeekAndDispatch(&quit)) continue;
    if (quit) break;
    if (os_.TakeMonitorChange()) FollowMonitorChange();
    os_.Sleep(frameSleepMs);
    if (error_.errorMode) {
      AnimateErrorBox();
      // A test run that fails still ends after its frames.
      if (endAfterFrames && ++frame_.presentedFrames >= endAfterFrames) EndSaver();
    } else {
      RenderAllUnits();
    }
  }
  // A quit message that did not come from EndSaver: the devices still go
  // through their release hooks before Execute lets Direct3D go.
  if (units_.count > 0) StopRendering();
  return S_OK;
}

void CD3DScreensaver::RenderAllUnits() {
  frame_.appTime = SaverTimer(TimerCommand::AppTime);
  frame_.elapsedTime = SaverTimer(TimerCommand::Elapsed);
  AdvanceFrame();
  ComposeFrameStatus();

  for (uint32_t i = 0; i < units_.count; ++i) {
    ActivateUnit(i);
    ScreenUnit& u = units_[i];
    if (!u.device) continue;
    const HRESULT level = u.device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return;  // nothing drawn or presented this frame
    if (level == D3DERR_DEVICENOTRESET) {
      AdapterRecord* a = adapters_.Get(u.adapterIndex);
      if (windowed_ && direct3D_ && a)
        direct3D_->GetAdapterDisplayMode(u.adapterIndex, &a->desktopMode);
      if (u.objectsReset) {
        OnDeviceLost();
        u.objectsReset = false;
      }
      if (FAILED(u.device->Reset(&u.presentParameters))) {
        error_.errorMode = true;  // the code recorded so far is kept
      } else if (FAILED(OnDeviceReset())) {
        error_.errorMode = true;
      } else {
        u.objectsReset = true;
      }
      if (!u.device) return;  // a message during the reset ended the saver
    }
    DrawFrame();
  }

  // The units were activated for their draws; presenting needs only each
  // device, and the last unit stays the active one as the draws left it.
  bool presented = false;
  for (uint32_t i = 0; i < units_.count; ++i) {
    if (!units_[i].device) continue;
    if (!presented && beforePresent) beforePresent();
    units_[i].device->Present();
    presented = true;
  }
  if (presented && afterPresent) afterPresent();
  if (presented) {
    ++frame_.presentedFrames;
    if (onFramePresented) onFramePresented(frame_.presentedFrames);
    if (endAfterFrames && frame_.presentedFrames >= endAfterFrames) EndSaver();
  }
}

void CD3DScreensaver::ActivateUnit(uint32_t unitIndex) {
  ScreenUnit& u = units_[unitIndex];
  current_.currentDevice = u.device.Get();
  if (!windowed_ && u.monitorIndex < monitors_.count)
    current_.renderCurDevice = monitors_[u.monitorIndex].screenRect;
  if (u.device) {
    gfx::Ref<gfx::Surface> backBuffer;
    if (SUCCEEDED(u.device->GetBackBuffer(0, gfx::BackBufferType::MONO, backBuffer.Put())) &&
        backBuffer)
      backBuffer->GetDesc(&current_.backBufferDesc);
  }
  std::memcpy(current_.deviceStatus, u.deviceStatus, sizeof current_.deviceStatus);
  std::memcpy(current_.frameStatus, u.frameStatus, sizeof current_.frameStatus);
  OnUnitSelected(unitIndex);
}

void CD3DScreensaver::ComposeFrameStatus() {
  const float t = SaverTimer(TimerCommand::Absolute);
  if (!UpdateFrameRate(frame_.statistics, t, &frame_.framesPerSecond) || !direct3D_) return;
  for (uint32_t i = 0; i < units_.count; ++i) {
    ScreenUnit& u = units_[i];
    if (!adapters_.Get(u.adapterIndex)) continue;
    const AdapterRecord& a = *adapters_.Get(u.adapterIndex);
    gfx::DisplayMode display;
    direct3D_->GetAdapterDisplayMode(u.adapterIndex, &display);
    gfx::Format depth = gfx::Format::UNKNOWN;
    if (a.currentDevice < a.deviceCount) {
      const DeviceRecord& d = a.devices[a.currentDevice];
      if (d.currentMode < d.modeCount) depth = d.modes[d.currentMode].depthFormat;
    }
    // A windowed unit reports the size it draws at, its back buffer's (the
    // window's), not the screen mode around it.
    uint32_t width = display.Width, height = display.Height;
    gfx::Ref<gfx::Surface> backBuffer;
    if (windowed_ && u.device &&
        SUCCEEDED(u.device->GetBackBuffer(0, gfx::BackBufferType::MONO, backBuffer.Put())) &&
        backBuffer) {
      gfx::SurfaceDesc desc{};
      backBuffer->GetDesc(&desc);
      if (desc.Width && desc.Height) width = desc.Width, height = desc.Height;
    }
    const std::string s = FormatFrameStatus(frame_.framesPerSecond, width, height, display.Format,
                                            deviceRules_.useDepthBuffer, depth);
    std::snprintf(u.frameStatus, sizeof u.frameStatus, "%s", s.c_str());
  }
}

void CD3DScreensaver::ComposeDeviceStatus() {
  for (uint32_t i = 0; i < units_.count; ++i) {
    ScreenUnit& u = units_[i];
    char description[sizeof(gfx::AdapterIdentifier::Description)] = {};
    if (const AdapterRecord* a = adapters_.Get(u.adapterIndex))
      std::snprintf(description, sizeof description, "%.*s", int(sizeof description - 1),
                    a->identifier.Description);
    const std::string s =
        FormatDeviceStatus(u.deviceType, u.behaviour, description);
    std::snprintf(u.deviceStatus, sizeof u.deviceStatus, "%s", s.c_str());
  }
}

}  // namespace shell
