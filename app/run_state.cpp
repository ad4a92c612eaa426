/*
 * Copies the process-wide values between the modules that own them and a RunState. CurrentRunState
 * and InstallRunState mirror each other field by field: a value handled by only one of them would
 * not be put back when a RunStateScope ends. The pointers are borrowed, so what they point at must
 * outlive the time it is installed.
 */
#include "app/run_state.h"

#include "assets/picture_prefetch.h"
#include "assets/resource_store.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/scene.h"

namespace app {

RunState CurrentRunState() {
  RunState s;
  s.assetSource = assets::CurrentAssetSource();
  s.prefetch = assets::CurrentPicturePrefetch();
  s.buildSeed = scene::BuildSeedSource();
  // Asks first, so an offset not yet drawn stays empty and InstallRunState resets it.
  if (scene::SwayOffsetDrawn()) s.swayOffset = scene::SwayOffset();
  s.waterSmoothedStep = render::WaterSmoothedStep();
  s.waterPhaseMoment = render::WaterPhaseMoment();
  s.clock = &core::Clock();
  s.randState = core::CrtRandState();
  s.timer = shell::CurrentSaverTimerState();
  return s;
}

void InstallRunState(const RunState& s) {
  assets::SetAssetSource(s.assetSource);
  assets::SetCurrentPicturePrefetch(s.prefetch);
  scene::SetBuildSeedSource(s.buildSeed);
  if (s.swayOffset) {
    scene::SetSwayOffset(*s.swayOffset);
  } else {
    scene::ResetSwayOffset();
  }
  render::SetWaterSmoothedStep(s.waterSmoothedStep);
  render::SetWaterPhaseMoment(s.waterPhaseMoment);
  core::SetClock(s.clock);
  core::CrtSetRandState(s.randState);
  shell::SetSaverTimerState(s.timer);
}

RunState FreshRunState() {
  RunState s;
  s.assetSource = assets::CurrentAssetSource();
  s.prefetch = assets::CurrentPicturePrefetch();
  return s;
}

}  // namespace app
