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
  if (!mainWindow) return S_OK;
  PreparePasswordCheck();
  SaverTimer(TimerCommand::Start);
  if (!errorMode) {
    HRESULT hr = PrepareScene();
    if (FAILED(hr)) return hr;
    StartRendering();
  }
  if (mode == SaverMode::Full) os.SetScreenSaverRunning(true);

  bool quit = false;
  while (!quit) {
    if (os.PeekAndDispatch(&quit)) continue;
    if (quit) break;
    if (os.TakeMonitorChange()) FollowMonitorChange();
    os.Sleep(frameSleepMs);
    if (errorMode) {
      AnimateErrorBox();
      // A test run that fails still ends after its frames.
      if (endAfterFrames && ++presentedFrames >= endAfterFrames) EndSaver();
    } else {
      RenderAllUnits();
    }
  }
  // A quit message that did not come from EndSaver: the devices still go
  // through their release hooks before Execute lets Direct3D go.
  if (unitCount > 0) StopRendering();
  return S_OK;
}

void CD3DScreensaver::RenderAllUnits() {
  appTime = SaverTimer(TimerCommand::AppTime);
  elapsedTime = SaverTimer(TimerCommand::Elapsed);
  AdvanceFrame();
  ComposeFrameStatus();

  for (uint32_t i = 0; i < unitCount; ++i) {
    ActivateUnit(i);
    ScreenUnit& u = units[i];
    if (!u.device) continue;
    const HRESULT level = u.device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return;  // nothing drawn or presented this frame
    if (level == D3DERR_DEVICENOTRESET) {
      if (windowed && direct3D && u.adapterIndex < adapterCount && adapters[u.adapterIndex])
        direct3D->GetAdapterDisplayMode(u.adapterIndex, &adapters[u.adapterIndex]->desktopMode);
      if (u.objectsReset) {
        OnDeviceLost();
        u.objectsReset = false;
      }
      if (FAILED(u.device->Reset(&u.presentParameters))) {
        errorMode = true;  // the code recorded so far is kept
      } else if (FAILED(OnDeviceReset())) {
        errorMode = true;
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
  for (uint32_t i = 0; i < unitCount; ++i) {
    if (!units[i].device) continue;
    if (!presented && beforePresent) beforePresent();
    units[i].device->Present();
    presented = true;
  }
  if (presented && afterPresent) afterPresent();
  if (presented) {
    ++presentedFrames;
    if (onFramePresented) onFramePresented(presentedFrames);
    if (endAfterFrames && presentedFrames >= endAfterFrames) EndSaver();
  }
}

void CD3DScreensaver::ActivateUnit(uint32_t unitIndex) {
  ScreenUnit& u = units[unitIndex];
  currentDevice = u.device.Get();
  if (!windowed && u.monitorIndex < monitorCount) renderCurDevice = monitors[u.monitorIndex].screenRect;
  if (u.device) {
    gfx::Ref<gfx::Surface> backBuffer;
    if (SUCCEEDED(u.device->GetBackBuffer(0, gfx::BackBufferType::MONO, backBuffer.Put())) &&
        backBuffer)
      backBuffer->GetDesc(&backBufferDesc);
  }
  std::memcpy(deviceStatus, u.deviceStatus, sizeof deviceStatus);
  std::memcpy(frameStatus, u.frameStatus, sizeof frameStatus);
  OnUnitSelected(unitIndex);
}

void CD3DScreensaver::ComposeFrameStatus() {
  const float t = SaverTimer(TimerCommand::Absolute);
  if (!UpdateFrameRate(frameStatistics, t, &framesPerSecond) || !direct3D) return;
  for (uint32_t i = 0; i < unitCount; ++i) {
    ScreenUnit& u = units[i];
    if (u.adapterIndex >= adapterCount || !adapters[u.adapterIndex]) continue;
    const AdapterRecord& a = *adapters[u.adapterIndex];
    gfx::DisplayMode display;
    direct3D->GetAdapterDisplayMode(u.adapterIndex, &display);
    gfx::Format depth = gfx::Format::UNKNOWN;
    if (a.currentDevice < a.deviceCount) {
      const DeviceRecord& d = a.devices[a.currentDevice];
      if (d.currentMode < d.modeCount) depth = d.modes[d.currentMode].depthFormat;
    }
    // A windowed unit reports the size it draws at, its back buffer's (the
    // window's), not the screen mode around it.
    uint32_t width = display.Width, height = display.Height;
    gfx::Ref<gfx::Surface> backBuffer;
    if (windowed && u.device &&
        SUCCEEDED(u.device->GetBackBuffer(0, gfx::BackBufferType::MONO, backBuffer.Put())) &&
        backBuffer) {
      gfx::SurfaceDesc desc{};
      backBuffer->GetDesc(&desc);
      if (desc.Width && desc.Height) width = desc.Width, height = desc.Height;
    }
    const std::string s = FormatFrameStatus(framesPerSecond, width, height, display.Format,
                                            useDepthBuffer, depth);
    std::snprintf(u.frameStatus, sizeof u.frameStatus, "%s", s.c_str());
  }
}

void CD3DScreensaver::ComposeDeviceStatus() {
  for (uint32_t i = 0; i < unitCount; ++i) {
    ScreenUnit& u = units[i];
    char description[sizeof(gfx::AdapterIdentifier::Description)] = {};
    if (u.adapterIndex < adapterCount && adapters[u.adapterIndex])
      std::snprintf(description, sizeof description, "%.*s", int(sizeof description - 1),
                    adapters[u.adapterIndex]->identifier.Description);
    const std::string s =
        FormatDeviceStatus(u.deviceType, u.behaviour, description);
    std::snprintf(u.deviceStatus, sizeof u.deviceStatus, "%s", s.c_str());
  }
}

}  // namespace shell
