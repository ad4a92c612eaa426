// The shell's life: construction, the twelve start steps, the run of the
// mode, the orderly end, and the failure texts.
#include "shell/d3d_screensaver.h"

#include <cstdio>
#include <cstring>

namespace shell {
namespace {

// Direct3D 8's SDK version, the one the saver was built against.
constexpr uint32_t kD3DSdkVersion = 220;

}  // namespace

CD3DScreensaver::CD3DScreensaver(const Platform& platform)
    : os(*platform.os),
      registry(platform.registry),
      instanceHandle(platform.instance),
      run(platform.run),
      soundPlayer(platform.sound) {
  soundSettings.volume = 0;
  soundSettings.balance = 50;
}

CD3DScreensaver::~CD3DScreensaver() {
  // Normally Execute and EndSaver have released all of this already. The
  // devices go before the Direct3D object that made them.
  for (ScreenUnit& unit : units) unit.device.Reset();
  unitCount = 0;
  direct3D.Reset();
}

void CD3DScreensaver::SetErrorMode(HRESULT code) {
  errorMode = true;
  errorCode = code;
}

HRESULT CD3DScreensaver::Startup() {
  os.LowerThreadPriority();
  mode = run.mode;
  parentWindow = gfx::WindowHandle(run.parentWindow);

  DiscoverMonitors();

  if (IsDrawingMode(mode)) {
    HRESULT hr = CreateSaverWindows();
    if (FAILED(hr)) SetErrorMode(hr);
  }
  if (mode == SaverMode::Preview && mainWindow) RunPreviewStartPause();

  HRESULT hr = OpenDirect3D();
  if (FAILED(hr)) {
    SetErrorMode(hr);
    return S_OK;
  }

  LoadSettings();

  const bool watched = mode == SaverMode::Test || mode == SaverMode::Full ||
                       (mode == SaverMode::Preview && previewPlaysSound);
  if (watched && soundSettings.mute == 0)
    soundPlayer.Init(mainWindow, soundSettings.volume - 1, soundSettings.balance - 1);
  return S_OK;
}

HRESULT CD3DScreensaver::OpenDirect3D() {
  direct3D = gfx::Ref<gfx::Graphics>::Adopt(os.Direct3DCreate8(kD3DSdkVersion));
  if (!direct3D) return SAVERERR_NO_DIRECT3D;
  HRESULT hr = AddSoftwareDevice();
  if (FAILED(hr)) return hr;
  hr = EnumerateAdapters();
  if (FAILED(hr)) return hr;
  for (uint32_t i = 0; i < adapterCount; ++i)
    if (adapters[i] && (adapters[i]->hasCompatibleHal || adapters[i]->hasCompatibleSoftware))
      return S_OK;
  return SAVERERR_NO_COMPATIBLE_DEVICE;
}

void CD3DScreensaver::FollowMonitorChange() {
  // An error box stays where it is.
  if (mode != SaverMode::Full || ended || errorMode) return;
  HRESULT hr = S_OK;
  // A table that changes again while its windows are made is taken again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    StopRendering();
    for (auto& a : adapters) a.reset();
    adapterCount = 0;
    for (uint32_t m = 0; m < monitorCount; ++m)
      if (monitors[m].window) os.DestroySaverWindow(monitors[m].window);
    mainWindow = 0;
    DiscoverMonitors();
    // No monitor left: nothing to draw until one comes.
    bool any = false;
    for (uint32_t m = 0; m < monitorCount; ++m) any = any || monitors[m].monitorHandle;
    if (!any) return;
    hr = CreateSaverWindows();
    if (SUCCEEDED(hr)) hr = OpenDirect3D();
    if (SUCCEEDED(hr)) {
      LoadSettings();
      StartRendering();
      return;
    }
    if (!os.TakeMonitorChange()) break;
  }
  SetErrorMode(hr);
}

int CD3DScreensaver::Execute() {
  switch (mode) {
    case SaverMode::Config:
      if (errorMode)
        ShowErrorBox(errorCode);
      else
        ShowConfiguration();
      break;
    case SaverMode::Preview:
    case SaverMode::Full:
    case SaverMode::Test: {
      HRESULT hr = RunSaverLoop();
      if (FAILED(hr)) ShowErrorBox(hr);
      break;
    }
    case SaverMode::PasswordChange: ChangeSaverPassword(); break;
  }
  for (auto& a : adapters) a.reset();
  adapterCount = 0;
  direct3D.Reset();
  return 0;
}

void CD3DScreensaver::EndSaver() {
  ended = true;
  if (mode == SaverMode::Full) os.SetScreenSaverRunning(false);
  StopRendering();
  ReleaseScene();
  if (passwordLibraryLoaded) {
    os.Passwords()->FreePasswordVerifier();
    passwordLibraryLoaded = false;
  }
  os.PostQuitMessage();
}

bool CD3DScreensaver::LookUpErrorText(HRESULT code, char* buffer, uint32_t capacity) {
  uint32_t id = 2100;
  switch (code) {
    case SAVERERR_NO_DIRECT3D: id = 2101; break;
    case SAVERERR_INIT_FAILED: id = 2102; break;
    case SAVERERR_CREATE_DEVICE: id = 2103; break;
    case SAVERERR_NO_COMPATIBLE_DEVICE: id = 2104; break;
    case SAVERERR_NO_HARDWARE_DEVICE: id = 2105; break;
    case SAVERERR_HAL_NOT_COMPATIBLE: id = 2106; break;
    case SAVERERR_NO_HAL_THIS_MODE: id = 2107; break;
    case SAVERERR_MEDIA_NOT_FOUND: id = 2108; break;
    case SAVERERR_RESET_FAILED: id = 2109; break;
    case E_OUTOFMEMORY: id = 2110; break;
    case D3DERR_OUTOFVIDEOMEMORY: id = 2111; break;
    case SAVERERR_NO_PREVIEW: id = 2112; break;
    default: break;
  }
  if (buffer && capacity > 0) std::snprintf(buffer, capacity, "%s", os.LoadString(id).c_str());
  return id != 2100;
}

HRESULT CD3DScreensaver::ShowErrorBox(HRESULT code) {
  char text[512];
  LookUpErrorText(code, text, sizeof text);
  os.ShowErrorMessage(mainWindow, text, windowTitle);
  return code;
}

}  // namespace shell
