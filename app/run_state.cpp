#include "app/run_state.h"

#include "assets/picture_prefetch.h"
#include "assets/resource_store.h"
#include "assets/texture_cache.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "gfx/current.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/paths.h"
#include "scene/scene.h"

namespace app {

RunState CurrentRunState() {
  RunState s;
  s.device = gfx::CurrentDevice();
  s.camera = scene::CurrentCamera();
  s.textureCache = assets::CurrentTextureCache();
  s.assetSource = assets::CurrentAssetSource();
  s.prefetch = assets::CurrentPicturePrefetch();
  s.sceneTime = scene::SceneTime();
  s.buildSeed = scene::BuildSeedSource();
  if (scene::SwayOffsetDrawn()) s.swayOffset = scene::SwayOffset();
  s.waterSmoothedStep = render::WaterSmoothedStep();
  s.waterPhaseMoment = render::WaterPhaseMoment();
  s.clock = &core::Clock();
  s.randState = core::CrtRandState();
  s.timer = shell::CurrentSaverTimerState();
  return s;
}

void InstallRunState(const RunState& s) {
  gfx::SetCurrentDevice(s.device);
  scene::SetCurrentCamera(s.camera);
  assets::SetCurrentTextureCache(s.textureCache);
  assets::SetAssetSource(s.assetSource);
  assets::SetCurrentPicturePrefetch(s.prefetch);
  scene::SetSceneTime(s.sceneTime);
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
