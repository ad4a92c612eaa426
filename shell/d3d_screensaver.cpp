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

// Takes the saver from construction through Startup and Execute to its end. Startup copies the
// mode from the run request, so it must come before Execute, which branches on that mode.
// Startup's failures are recorded in error_ instead of being returned, and Execute still runs.
// OpenDirect3D serves both Startup and FollowMonitorChange, which rebuilds windows and devices
// when the monitors change. EndSaver sets ended_, after which such a change is ignored.
CD3DScreensaver::CD3DScreensaver(const Platform& platform)
    : os_(*platform.os),
      registry_(platform.registry),
      instanceHandle_(platform.instance),
      run_(platform.run),
      soundPlayer_(platform.sound) {
  soundSettings_.volume = 0;
  soundSettings_.balance = 50;
}

CD3DScreensaver::~CD3DScreensaver() {
  // Normally Execute and EndSaver have released all of this already. The
  // devices go before the Direct3D object that made them.
  for (ScreenUnit& unit : units_.records) unit.device.Reset();
  units_.count = 0;
  direct3D_.Reset();
}

// Copies the title, cut to the 199 characters that fit before the terminator.
void CD3DScreensaver::SetWindowTitle(const char* title) {
  std::snprintf(windowTitle_, sizeof windowTitle_, "%s", title);
}

void CD3DScreensaver::SetRegistryPath(const char* path) {
  std::snprintf(registryPath_, sizeof registryPath_, "%s", path);
}

void CD3DScreensaver::SetDeviceRules(const DeviceRules& rules) {
  deviceRules_ = rules;
  deviceRules_.checkCaps = nullptr;
}

HRESULT CD3DScreensaver::Startup() {
  os_.LowerThreadPriority();
  mode_ = run_.mode;
  parentWindow_ = gfx::WindowHandle(run_.parentWindow);

  // Comes before the windows and the adapters: EnumerateAdapters links adapters to the monitors
  // found here.
  DiscoverMonitors();

  if (IsDrawingMode(mode_)) {
    HRESULT hr = CreateSaverWindows();
    if (FAILED(hr)) SetErrorMode(hr);
  }
  if (mode_ == SaverMode::Preview && mainWindow_) RunPreviewStartPause();

  HRESULT hr = OpenDirect3D();
  if (FAILED(hr)) {
    SetErrorMode(hr);
    // The failure is already in error_, so S_OK lets the run go on to report it. Settings and
    // sound are skipped.
    return S_OK;
  }

  LoadSettings();

  const bool watched = mode_ == SaverMode::Test || mode_ == SaverMode::Full ||
                       (mode_ == SaverMode::Preview && previewPlaysSound);
  // Must follow LoadSettings, which may change these settings. Init gets volume and balance one
  // lower than stored: the initial balance of 50 arrives as 49.
  if (watched && soundSettings_.mute == 0)
    soundPlayer_.Init(mainWindow_, soundSettings_.volume - 1, soundSettings_.balance - 1);
  return S_OK;
}

HRESULT CD3DScreensaver::OpenDirect3D() {
  direct3D_ = gfx::Ref<gfx::Graphics>::Adopt(os_.Direct3DCreate8(kD3DSdkVersion));
  if (!direct3D_) return SAVERERR_NO_DIRECT3D;
  // Runs between creation and enumeration, so that a software device the application adds can be
  // enumerated with the rest.
  HRESULT hr = AddSoftwareDevice();
  if (FAILED(hr)) return hr;
  hr = EnumerateAdapters();
  if (FAILED(hr)) return hr;
  // Finding adapters is not enough: at least one must have a compatible hardware or software
  // device.
  for (uint32_t i = 0; i < adapters_.count; ++i)
    if (const AdapterRecord* a = adapters_.Get(i);
        a && (a->hasCompatibleHal || a->hasCompatibleSoftware))
      return S_OK;
  return SAVERERR_NO_COMPATIBLE_DEVICE;
}

void CD3DScreensaver::FollowMonitorChange() {
  // An error box stays where it is.
  if (mode_ != SaverMode::Full || ended_ || error_.errorMode) return;
  HRESULT hr = S_OK;
  // A table that changes again while its windows are made is taken again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Units go first, then the adapter records, then the windows, all before DiscoverMonitors
    // renews the table that holds the window handles.
    StopRendering();
    adapters_.Clear();
    for (uint32_t m = 0; m < monitors_.count; ++m)
      if (monitors_[m].window) os_.DestroySaverWindow(monitors_[m].window);
    mainWindow_ = 0;
    DiscoverMonitors();
    // No monitor left: nothing to draw until one comes.
    bool any = false;
    for (uint32_t m = 0; m < monitors_.count; ++m) any = any || monitors_[m].monitorHandle;
    // Not an error: the saver stays without windows, and a later call can build them.
    if (!any) return;
    hr = CreateSaverWindows();
    if (SUCCEEDED(hr)) hr = OpenDirect3D();
    if (SUCCEEDED(hr)) {
      LoadSettings();
      StartRendering();
      return;
    }
    // A failure with no further change is final. With one, the attempt is repeated, and after the
    // third the last failure is shown.
    if (!os_.TakeMonitorChange()) break;
  }
  SetErrorMode(hr);
}

// Returns 0 in every mode, even after an error box. In Config mode a recorded error takes the
// place of the dialog.
int CD3DScreensaver::Execute() {
  switch (mode_) {
    case SaverMode::Config:
      if (error_.errorMode)
        ShowErrorBox(error_.errorCode);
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
  adapters_.Clear();
  direct3D_.Reset();
  return 0;
}

void CD3DScreensaver::EndSaver() {
  // Set before anything is released, so FollowMonitorChange can't rebuild what is being taken
  // down.
  ended_ = true;
  if (mode_ == SaverMode::Full) os_.SetScreenSaverRunning(false);
  StopRendering();
  ReleaseScene();
  password_.Release(os_);
  os_.PostQuitMessage();
}

// 2100 is both the general text and the mark of an unknown code: the buffer is filled even when
// the result is false. A null buffer only asks whether the code is known.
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
  if (buffer && capacity > 0) std::snprintf(buffer, capacity, "%s", os_.LoadString(id).c_str());
  return id != 2100;
}

// Goes through the virtual LookUpErrorText, so an application's own texts appear here too.
HRESULT CD3DScreensaver::ShowErrorBox(HRESULT code) {
  char text[512];
  LookUpErrorText(code, text, sizeof text);
  os_.ShowErrorMessage(mainWindow_, text, windowTitle_);
  return code;
}

}  // namespace shell
