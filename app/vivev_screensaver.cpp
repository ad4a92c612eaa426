#include "app/vivev_screensaver.h"

#include <algorithm>
#include <cstdio>

#include "app/config_dialog.h"
#include "assets/asset_table.h"
#include "core/crt_rand.h"
#include "scene/camera.h"
#include "render/water_surface.h"
#include "scene/scene.h"
#include "shell/saver_timer.h"

namespace app {
CVivevScreensaver::CVivevScreensaver(const shell::Platform& platform)
    : shell::CD3DScreensaver(platform), dialogs_(platform.dialogs) {
  settings::InitNumberSetting(settingsTable_, settings::kDorodurSpeedRow, 5, 1018, "Dorodur Speed",
                              settings::SettingKind::Trackbar);
  settings::InitNumberSetting(settingsTable_, settings::kCausticLightingRow, 3, 1020, "Caustic Lighting",
                              settings::SettingKind::Trackbar);
  settings::InitTextSetting(settingsTable_, settings::kUrlRow, "", 0, "URL1",
                            settings::SettingKind::ReadOnlyText);
  os.InitCommonControls();
  core::CrtSrand(0);
  std::snprintf(registryPath, sizeof registryPath, "%s", settings::kRegistryPath);
  const std::string title = os.LoadString(1000);
  if (!title.empty()) std::snprintf(windowTitle, sizeof windowTitle, "%s", title.c_str());
  useDepthBuffer = SaverDeviceRules().useDepthBuffer;
}

CVivevScreensaver::~CVivevScreensaver() = default;

void CVivevScreensaver::ShowConfiguration() {
  RunConfigurationDialog(*this, dialogs_, registry, parentWindow);
}

void CVivevScreensaver::LoadSettings() {
  if (registry) settings::LoadSettings(*registry, registryPath, settingsTable_, soundSettings, this);
}

long CVivevScreensaver::SaveSettings() {
  return registry ? settings::SaveSettings(*registry, registryPath, settingsTable_, soundSettings, this) : os::REG_OK;
}

void CVivevScreensaver::OnUnitSelected(uint32_t unitIndex) {
  if (unitIndex < uint32_t(kSceneCount)) currentUnit_ = int(unitIndex);
  scenes_.OnUnitSelected(int(unitIndex), currentDevice);
}

HRESULT CheckVertexProcessing(const gfx::Caps& caps, uint32_t behaviour) {
  using namespace gfx::Behaviour;
  if (behaviour & (HARDWARE_VERTEXPROCESSING | MIXED_VERTEXPROCESSING))
    return caps.VertexShaderVersion >= gfx::VS_VERSION_1_0 ? S_OK : E_FAIL;
  return S_OK;
}

shell::DeviceRules SaverDeviceRules() {
  shell::DeviceRules rules;
  rules.useDepthBuffer = true;
  rules.checkCaps = [](const gfx::Caps& caps, uint32_t behaviour, gfx::Format) {
    return CheckVertexProcessing(caps, behaviour);
  };
  return rules;
}

HRESULT CVivevScreensaver::CheckDeviceCaps(const gfx::Caps& caps, uint32_t behaviour,
                                           gfx::Format) {
  return CheckVertexProcessing(caps, behaviour);
}

scene::ViewKind CVivevScreensaver::CurrentViewKind() const {
  if (place_.index >= 0) return ViewKindInLayout(place_, allScreensSame == 1);
  UnitLayout layout;
  for (uint32_t i = 0; i < unitCount; ++i) {
    if (units[i].monitorIndex >= monitorCount) continue;
    const gfx::Rect& r = monitors[units[i].monitorIndex].screenRect;
    if (r.left == renderCurDevice.left && r.top == renderCurDevice.top &&
        r.right == renderCurDevice.right && r.bottom == renderCurDevice.bottom)
      layout.index = int(layout.units.size());
    layout.units.push_back(r);
  }
  // A windowed unit (preview, test window) has no monitor of its own.
  if (layout.index < 0) return scene::ViewKind::Center;
  return ViewKindInLayout(layout, allScreensSame == 1);
}

namespace {
uint32_t g_sharedSeed = 0;
uint32_t SharedSeed() { return g_sharedSeed; }
}  // namespace

void CVivevScreensaver::ShareScene(const SharedScene& scene, std::function<double()> seconds) {
  g_sharedSeed = scene.seed;
  scene::SetBuildSeedSource(&SharedSeed);
  scene::SetSwayOffset(scene.swayOffset);
  FollowSharedClock(std::move(seconds));
}

void CVivevScreensaver::PaceFrames(FramePacing pacing) {
  pacing_ = std::move(pacing);
  if (!pacing_.agreeStride || !pacing_.wait || !sharedClock_) {
    pacing_ = {};
    beforePresent = afterPresent = nullptr;
    render::SetWaterPhaseMoment(std::nullopt);
    return;
  }
  beforePresent = [this] {
    if (pacing_.finish) pacing_.finish();
    pacer_.Drawn(sharedClock_());
    // In short sleeps: the clock, not the sleep's accuracy, decides.
    for (double left; (left = pacer_.PresentAt() - sharedClock_()) > 0;)
      pacing_.wait(std::min(left, 0.05));
    presentStart_ = sharedClock_();
  };
  afterPresent = [this] {
    if (pacing_.settle) pacing_.settle();
    const double end = sharedClock_();
    pacer_.Presented(presentStart_, end);
    if (pacing_.presented)
      pacing_.presented({pacer_.Tick(), pacer_.Moment(), end, stride_, pacer_.OwnStride(),
                         CurrentViewKind()});
  };
}

HRESULT CVivevScreensaver::AdvanceFrame() {
  if (!pacing_.agreeStride) return S_OK;
  stride_ = pacing_.agreeStride(pacer_.OwnStride());
  pacer_.Plan(sharedClock_(), stride_);
  return S_OK;
}

float CVivevScreensaver::SceneAppTime() {
  if (!sharedClock_) return appTime;
  if (pacing_.agreeStride) return float(pacer_.Moment());
  if (!sharedShiftKnown_) {
    // Both read now: the shell's timer started before the devices were made,
    // at a moment no other instance knows.
    sharedShift_ = sharedClock_() - double(shell::SaverTimer(shell::TimerCommand::AppTime));
    sharedShiftKnown_ = true;
  }
  return float(double(appTime) + sharedShift_);
}

HRESULT CVivevScreensaver::OnDeviceReset() {
  try {
    HRESULT hr = scenes_.OnDeviceReset(backBufferDesc, Brightness(), DorodurSpeed(),
                                       CurrentViewKind());
    if (FAILED(hr)) return hr;
    // Without its font the unit shows the scene alone.
    if (showFrameStatus) statusOverlays_[currentUnit_].Create(currentDevice);
    soundPlayer.PlayResource(assets::id::kSurf, false);
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CVivevScreensaver::DrawFrame() {
  // Paced instances show the water of the tick's moment too, whatever
  // frames each drew before.
  if (pacing_.agreeStride) render::SetWaterPhaseMoment(pacer_.Moment());
  if (!showFrameStatus) {
    scenes_.DrawFrame(SceneAppTime());
    return S_OK;
  }
  scenes_.DrawFrame(SceneAppTime(), [this] {
    const char* lines[kMaxStatusLines] = {frameStatus, deviceStatus};
    statusOverlays_[currentUnit_].Draw(currentDevice, backBufferDesc.Width, backBufferDesc.Height,
                                       lines, kMaxStatusLines);
  });
  return S_OK;
}

HRESULT CVivevScreensaver::OnDeviceLost() {
  statusOverlays_[currentUnit_].ReleaseDeviceObjects();
  return scenes_.OnDeviceLost();
}

HRESULT CVivevScreensaver::OnDeviceDestroyed() {
  statusOverlays_[currentUnit_].ReleaseDeviceObjects();
  return scenes_.OnDeviceDestroyed();
}

}  // namespace app
