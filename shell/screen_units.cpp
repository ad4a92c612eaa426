// One Direct3D device per rendering target: a full-screen device for every
// monitor in use (stepping down through smaller modes when creation fails,
// and remembering the mode that worked), or one windowed device.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "shell/d3d_screensaver.h"
#include "shell/screen_values.h"

namespace shell {
namespace {

// The smallest rectangle covering both: {0,0,800,600} and {800,0,1824,768} give {0,0,1824,768}. An
// empty rectangle is not ignored; its corners count too.
gfx::Rect Union(const gfx::Rect& a, const gfx::Rect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

}  // namespace

gfx::PresentParameters CD3DScreensaver::PresentParametersFor(uint32_t width, uint32_t height,
                                                             gfx::Format format,
                                                             gfx::WindowHandle window,
                                                             bool isWindowed,
                                                             gfx::Format depthFormat) const {
  // The shell:: is needed: inside the class the bare name finds this member, not the free
  // function.
  return shell::PresentParametersFor(width, height, format, window, isWindowed,
                                     deviceRules_.useDepthBuffer, depthFormat);
}

// Opens the devices first, then settles the screen rectangles, and only then has each unit build
// its objects. The return value is S_OK even after a failure, so callers must look at
// error_.errorMode.
HRESULT CD3DScreensaver::StartRendering() {
  if (mode_ == SaverMode::Full) {
    windowed_ = false;
    if (oneScreenOnly_) {
      // Every adapter goes black and the best one is then freed, so the loop below opens that one
      // alone. If none is found, all stay black and no unit is opened.
      for (uint32_t i = 0; i < adapters_.count; ++i)
        if (AdapterRecord* a = adapters_.Get(i)) a->leaveBlack = true;
      uint32_t best = kNoIndex;
      if (PickBestAdapter(&best))
        adapters_.Get(best)->leaveBlack = false;
      else
        SetErrorMode(SAVERERR_NO_COMPATIBLE_DEVICE);
    }
    for (uint32_t m = 0; m < monitors_.count && direct3D_; ++m) {
      const uint32_t ai = monitors_[m].adapterIndex;
      if (!adapters_.Get(ai)) continue;
      AdapterRecord& a = *adapters_.Get(ai);
      // Hardware forbidden and nothing else usable: black for this run only.
      if (a.disableHardware && !a.hasCompatibleSoftware && !deviceRules_.allowReference)
        a.leaveBlack = true;
      if (a.leaveBlack || a.deviceCount == 0 || units_.count == uint32_t(kMaxUnits)) continue;
      a.deviceWindow = monitors_[m].window;
      // The slot is filled in place but counted only on success, so a failed monitor leaves no
      // gap: if the second of three fails, the third takes unit 1. A unit's index is therefore not
      // its monitor's index.
      ScreenUnit& unit = units_[units_.count];
      unit = ScreenUnit{};
      unit.adapterIndex = ai;
      const HRESULT hr = OpenFullscreenUnit(unit);
      if (!direct3D_) {
        // Input during the creation ended the saver: this device is not wanted.
        unit = ScreenUnit{};
        break;
      }
      if (FAILED(hr)) {
        unit = ScreenUnit{};
        SetErrorMode(SAVERERR_CREATE_DEVICE);
        continue;
      }
      ++units_.count;
    }
  } else {
    windowed_ = true;
    gfx::Rect client{0, 0, 0, 0};
    os_.GetClientRect(mainWindow_, &client);
    renderTotal_ = current_.renderCurDevice = client;
    uint32_t best = kNoIndex;
    if (!PickBestAdapter(&best))
      SetErrorMode(SAVERERR_CREATE_DEVICE);
    else
      adapters_.Get(best)->deviceWindow = mainWindow_;
    // Also keeps best from being used as an index when no adapter was picked.
    if (!error_.errorMode) {
      ScreenUnit& unit = units_[0];
      unit = ScreenUnit{};
      unit.adapterIndex = best;
      const HRESULT hr = OpenWindowedUnit(unit);
      if (!direct3D_) {
        unit = ScreenUnit{};
      } else if (FAILED(hr)) {
        unit = ScreenUnit{};
        SetErrorMode(mode_ == SaverMode::Preview ? SAVERERR_NO_PREVIEW : SAVERERR_CREATE_DEVICE);
      } else {
        // Counted only now, so after a failure the loops over units_ below do nothing.
        units_.count = 1;
      }
    }
  }

  // Read after the devices are made, since a full-screen device can change its monitor's mode and
  // with it the rectangle. If the query fails, the earlier rectangle stands.
  for (uint32_t m = 0; m < monitors_.count; ++m) {
    os::MonitorInfo info;
    if (os_.GetMonitorInfo(monitors_[m].monitorHandle, &info))
      monitors_[m].screenRect = info.rcMonitor;
    if (!windowed_ && monitors_[m].window)
      os_.SetWindowPosTopmost(monitors_[m].window, monitors_[m].screenRect);
  }
  if (!windowed_) {
    // Starting the union from the zero rectangle would pull in the origin: a lone screen at
    // {1920,0,3840,1080} would come out with left 0.
    bool first = true;
    renderTotal_ = {0, 0, 0, 0};
    for (uint32_t u = 0; u < units_.count; ++u) {
      const gfx::Rect& r = monitors_[units_[u].monitorIndex].screenRect;
      renderTotal_ = first ? r : Union(renderTotal_, r);
      first = false;
    }
  }

  if (!error_.errorMode) {
    for (uint32_t u = 0; u < units_.count; ++u) {
      ActivateUnit(u);
      if (FAILED(OnDeviceCreated())) {
        SetErrorMode(SAVERERR_OBJECTS_FAILED);
        continue;
      }
      // Set between the two callbacks, so that if OnDeviceReset fails, ReleaseUnitObjects still
      // calls OnDeviceDestroyed but not OnDeviceLost.
      units_[u].objectsCreated = true;
      if (FAILED(OnDeviceReset())) {
        SetErrorMode(SAVERERR_OBJECTS_FAILED);
        continue;
      }
      units_[u].objectsReset = true;
    }
    ComposeDeviceStatus();
  }
  mouse_.Reset();
  return S_OK;
}

// Tries modes until one yields a device that also passes CheckDeviceMode. The caller must have set
// the adapter's deviceWindow; on failure it gets the last error and clears the unit itself.
HRESULT CD3DScreensaver::OpenFullscreenUnit(ScreenUnit& unit) {
  if (!adapters_.Get(unit.adapterIndex)) return E_FAIL;
  AdapterRecord& a = *adapters_.Get(unit.adapterIndex);
  if (a.deviceCount == 0) return E_FAIL;
  uint32_t deviceIndex = 0;
  HRESULT hr = ChooseFullscreenDevice(a, &deviceIndex);
  if (FAILED(hr)) return hr;
  DeviceRecord& d = a.devices[deviceIndex];
  ChooseFullscreenMode(a, d);
  // ChooseFullscreenMode's outcome is seen only through currentMode, which must be in range before
  // it indexes modes.
  if (d.currentMode >= d.modeCount) return E_FAIL;

  bool failedOnce = false;
  for (;;) {
    // Creation may deliver messages, and input then may have ended the saver.
    if (!direct3D_) return E_FAIL;
    const ModeRecord& m = d.modes[d.currentMode];
    unit.deviceType = d.deviceType;
    unit.behaviour = m.behaviour;
    unit.monitorIndex = a.monitorIndex;
    gfx::PresentParameters& p = unit.presentParameters;
    // p refers to the unit's own copy, so the unit keeps the parameters that worked. They are
    // rebuilt on each pass because the mode differs and CreateDevice can write into them.
    p = PresentParametersFor(m.width, m.height, m.format, a.deviceWindow, false, m.depthFormat);
    p.SwapEffect = fullscreenSwapEffect_;
    p.FullScreen_PresentationInterval = gfx::PRESENT_INTERVAL_ONE;

    hr = direct3D_->CreateDevice(unit.adapterIndex, unit.deviceType, mainWindow_, unit.behaviour,
                                &p, unit.device.Put());
    if (SUCCEEDED(hr)) {
      hr = CheckDeviceMode(unit.device.Get());
      if (SUCCEEDED(hr)) break;
    }
    // A device that was created but failed the check must be let go before the next attempt on the
    // same adapter.
    unit.device.Reset();
    failedOnce = true;
    if (!StepDownMode(d)) return hr;
  }
  // Only a fallback is stored. If the first choice works, nothing is written; if it is refused and
  // a later mode works, that later mode becomes the preferred one.
  if (failedOnce && registryPath_[0]) RememberMode(a, d.modes[d.currentMode]);
  return hr;
}

// The record in memory is updated first, so it holds the working mode even if the registry cannot
// be written. Write results are ignored, as the device is already running.
void CD3DScreensaver::RememberMode(AdapterRecord& a, const ModeRecord& worked) {
  a.preferredWidth = worked.width;
  a.preferredHeight = worked.height;
  a.preferredFormat = worked.format;
  if (!registry_ || a.monitorIndex == kNoIndex) return;
  std::unique_ptr<os::RegistryKey> appKey, screenKey;
  if (registry_->CreateKey(os::RegRoot::CurrentUser, registryPath_, &appKey) != os::REG_OK ||
      !appKey)
    return;
  char path[2100];
  screen_values::MonitorKeyPath(path, sizeof path, registryPath_, unsigned(a.monitorIndex + 1));
  if (registry_->CreateKey(os::RegRoot::CurrentUser, path, &screenKey) != os::REG_OK || !screenKey)
    return;
  auto dword = [&](const char* name, uint32_t v) {
    screenKey->SetValue(name, os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
  };
  dword(screen_values::kWidth, a.preferredWidth);
  dword(screen_values::kHeight, a.preferredHeight);
  dword(screen_values::kFormat, uint32_t(a.preferredFormat));
  // Without the matching id, LoadScreenSettings could take these values for another card's and
  // skip them.
  screenKey->SetValue(screen_values::kAdapterId, os::RegType::BINARY, a.identifier.DeviceIdentifier, 16);
}

// Makes a single attempt, with no stepping down as in full screen, because a window uses the
// desktop's mode.
HRESULT CD3DScreensaver::OpenWindowedUnit(ScreenUnit& unit) {
  if (!adapters_.Get(unit.adapterIndex)) return E_FAIL;
  AdapterRecord& a = *adapters_.Get(unit.adapterIndex);
  WindowedChoice choice;
  HRESULT hr = ChooseWindowedDevice(unit.adapterIndex, &choice);
  if (FAILED(hr)) return hr;
  unit.deviceType = a.devices[a.currentDevice].deviceType;
  unit.behaviour = choice.behaviour;
  unit.monitorIndex = a.monitorIndex;
  // Width and height 0: the back buffer follows the window's client area.
  gfx::PresentParameters& p = unit.presentParameters;
  p = WindowedPresentParameters(choice, Rules(), a.deviceWindow, 0, 0);
  p.SwapEffect = windowedSwapEffect_;
  if (!direct3D_) return E_FAIL;
  hr = direct3D_->CreateDevice(unit.adapterIndex, unit.deviceType, mainWindow_, unit.behaviour, &p,
                              unit.device.Put());
  if (FAILED(hr)) {
    unit.device.Reset();
    return hr;
  }
  return S_OK;
}

// Undoes the start in reverse: lost, destroyed, then the device itself, which the callbacks may
// still need. Clearing each flag keeps a second call from repeating its callback.
void CD3DScreensaver::ReleaseUnitObjects(ScreenUnit& unit, uint32_t index) {
  ActivateUnit(index);
  if (unit.objectsReset) {
    OnDeviceLost();
    unit.objectsReset = false;
  }
  if (unit.objectsCreated) {
    OnDeviceDestroyed();
    unit.objectsCreated = false;
  }
  unit.device.Reset();
}

// Units go before direct3D_, whose null value tells StartRendering and OpenFullscreenUnit that the
// saver has ended. A unit still being opened is not yet in units_.count, so StartRendering drops
// that one itself.
void CD3DScreensaver::StopRendering() {
  for (uint32_t u = 0; u < units_.count; ++u) ReleaseUnitObjects(units_[u], u);
  units_.count = 0;
  // Cleared because the device it pointed to may just have been released.
  current_.currentDevice = nullptr;
  direct3D_.Reset();
}

}  // namespace shell
