/*
 * Connects the shell's calls to the scenes, the settings and the optional status text. The shell's
 * current unit decides which device, view and overlay a call works on, so OnUnitSelected has to
 * come before the device and drawing calls for that unit. Scene time comes from the shell's timer,
 * from that timer shifted onto a shared clock, or, with pacing, from the tick planned in
 * AdvanceFrame. Paced frames then pass through DrawFrame, the wait in beforePresent and the
 * measurement in afterPresent, all sharing pacer_ and stride_.
 */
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
using settings::DefaultSettingsTable;
using settings::kRegistryPath;
CVivevScreensaver::CVivevScreensaver(const shell::Platform& platform)
    : shell::CD3DScreensaver(platform), settingsTable_(DefaultSettingsTable()), dialogs_(platform.dialogs) {
  Os().InitCommonControls();
  // A fixed seed makes the generator's sequence the same in every run.
  core::CrtSrand(0);
  SetRegistryPath(kRegistryPath);
  const std::string title = Os().LoadString(1000);
  if (!title.empty()) SetWindowTitle(title.c_str());
  SetDeviceRules(SaverDeviceRules());
}

CVivevScreensaver::~CVivevScreensaver() = default;

void CVivevScreensaver::ShowConfiguration() {
  RunConfigurationDialog(*this, dialogs_, SettingsRegistry(), ParentWindow());
}

// Without a registry the table keeps the defaults it was given in the constructor.
void CVivevScreensaver::LoadSettings() {
  if (os::Registry* registry = SettingsRegistry())
    settings::LoadSettings(*registry, RegistryPath(), settingsTable_, Sound(), this);
}

long CVivevScreensaver::SaveSettings() {
  os::Registry* registry = SettingsRegistry();
  // Having no registry to write to counts as success, so the caller sees no error.
  if (!registry) return os::REG_OK;
  return settings::SaveSettings(*registry, RegistryPath(), settingsTable_, Sound(), this);
}

void CVivevScreensaver::OnUnitSelected(uint32_t unitIndex) {
  // currentUnit_ indexes statusOverlays_, so a number beyond the array leaves it as it was.
  if (unitIndex < uint32_t(kSceneCount)) currentUnit_ = int(unitIndex);
  scenes_.OnUnitSelected(int(unitIndex));
}

HRESULT CheckVertexProcessing(const gfx::Caps& caps, uint32_t behaviour) {
  using namespace gfx::Behaviour;
  // Software vertex processing runs vertex shaders on the processor, so it passes whatever the
  // caps say.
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

// A place set from outside wins. Otherwise the units' monitor rectangles form the layout, and the
// current unit is found by comparing all four edges with its own rectangle. The index is taken
// before the push, so it counts only units that have a monitor; if two rectangles are equal, the
// last one wins.
scene::ViewKind CVivevScreensaver::CurrentViewKind() const {
  if (place_.index >= 0) return ViewKindInLayout(place_, AllScreensSame() == 1);
  UnitLayout layout;
  const gfx::Rect& current = Current().renderCurDevice;
  for (uint32_t i = 0; i < UnitCount(); ++i) {
    if (Unit(i).monitorIndex >= MonitorCount()) continue;
    const gfx::Rect& r = Monitor(Unit(i).monitorIndex).screenRect;
    if (r.left == current.left && r.top == current.top && r.right == current.right &&
        r.bottom == current.bottom)
      layout.index = int(layout.units.size());
    layout.units.push_back(r);
  }
  // A windowed unit (preview, test window) has no monitor of its own.
  if (layout.index < 0) return scene::ViewKind::Center;
  return ViewKindInLayout(layout, AllScreensSame() == 1);
}

namespace {
// The seed source is a plain function with no object behind it, so the seed lives here, one for
// the whole process.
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
  // Pacing needs a common stride, a way to sleep and the shared clock, which is why ShareScene
  // comes first. If one is missing, everything a former call installed is taken out again.
  if (!pacing_.agreeStride || !pacing_.wait || !sharedClock_) {
    pacing_ = {};
    beforePresent = afterPresent = nullptr;
    render::SetWaterPhaseMoment(std::nullopt);
    return;
  }
  beforePresent = [this] {
    // Finishing first lets the time given to Drawn include the drawing itself. With 0.12 seconds
    // left, the loop asks for 0.05, 0.05 and about 0.02, reading the clock again after each sleep.
    if (pacing_.finish) pacing_.finish();
    pacer_.Drawn(sharedClock_());
    // In short sleeps: the clock, not the sleep's accuracy, decides.
    for (double left; (left = pacer_.PresentAt() - sharedClock_()) > 0;)
      pacing_.wait(std::min(left, 0.05));
    // Taken after the wait, so the measured present does not include it.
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
  // The stride is agreed first because the plan for this frame depends on it, and the plan has to
  // stand before DrawFrame asks pacer_ for its moment.
  stride_ = pacing_.agreeStride(pacer_.OwnStride());
  pacer_.Plan(sharedClock_(), stride_);
  return S_OK;
}

float CVivevScreensaver::SceneAppTime() {
  if (!sharedClock_) return AppTime();
  if (pacing_.agreeStride) return float(pacer_.Moment());
  if (!sharedShiftKnown_) {
    // Both read now: the shell's timer started before the devices were made,
    // at a moment no other instance knows.
    sharedShift_ = sharedClock_() - double(shell::SaverTimer(shell::TimerCommand::AppTime));
    sharedShiftKnown_ = true;
  }
  return float(double(AppTime()) + sharedShift_);
}

HRESULT CVivevScreensaver::OnDeviceReset() {
  // Building the scenes may throw; here that becomes a failure code, the only form in which the
  // shell hears of it.
  try {
    const shell::CurrentUnit& unit = Current();
    HRESULT hr = scenes_.OnDeviceReset(unit.currentDevice, unit.backBufferDesc, Brightness(),
                                       DorodurSpeed(), CurrentViewKind());
    if (FAILED(hr)) return hr;
    // Without its font the unit shows the scene alone.
    if (showFrameStatus) statusOverlays_[currentUnit_].Create(Current().currentDevice);
    SoundPlayer().PlayResource(assets::id::kSurf, false);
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
    scenes_.DrawFrame(Current().currentDevice, SceneAppTime());
    return S_OK;
  }
  // The overlay goes in as a callback because it has to be drawn over the finished scene but
  // before EndScene. Its result is not passed on, so trouble with the text does not fail the
  // frame.
  scenes_.DrawFrame(Current().currentDevice, SceneAppTime(), [this] {
    const shell::CurrentUnit& unit = Current();
    const char* lines[kMaxStatusLines] = {unit.frameStatus, unit.deviceStatus};
    statusOverlays_[currentUnit_].Draw(unit.currentDevice, unit.backBufferDesc.Width,
                                       unit.backBufferDesc.Height, lines, kMaxStatusLines);
  });
  return S_OK;
}

HRESULT CVivevScreensaver::OnDeviceLost() {
  // The overlay's buffer is in the default pool and has to be gone before the device can be reset;
  // OnDeviceReset creates it again.
  statusOverlays_[currentUnit_].ReleaseDeviceObjects();
  return scenes_.OnDeviceLost(Current().currentDevice);
}

HRESULT CVivevScreensaver::OnDeviceDestroyed() {
  statusOverlays_[currentUnit_].ReleaseDeviceObjects();
  return scenes_.OnDeviceDestroyed();
}

}  // namespace app
