#include "app/scene_units.h"

#include <new>

namespace app {

float SpeedFactor(int32_t dorodurSpeed) {
  const double sixth = static_cast<double>(0.1666666716337204f);
  return static_cast<float>((static_cast<double>(dorodurSpeed) - 1.0) * sixth + 0.5);
}

scene::ViewKind ViewKindOf(int unitCount, int32_t monitorLeft, bool allScreensSame) {
  if (unitCount != 2) return scene::ViewKind::Center;
  bool atOrigin = monitorLeft == 0;
  if (allScreensSame) atOrigin = !atOrigin;
  return atOrigin ? scene::ViewKind::Left : scene::ViewKind::Right;
}

SceneUnits::SceneUnits() {
  // Constructed in order, so each scene's light shafts draw their phases
  // from the generator's initial state, the same on every run.
  for (auto& s : scenes_) s = std::make_unique<scene::Scene>();
}

void SceneUnits::OnUnitSelected(int index) {
  if (index < 0 || index >= kSceneCount) return;
  current_ = scenes_[index].get();
}

HRESULT SceneUnits::OnDeviceReset(gfx::Device* device, const gfx::SurfaceDesc& backBuffer,
                                  int32_t brightness, int32_t dorodurSpeed,
                                  scene::ViewKind viewKind) {
  if (!current_) return E_FAIL;
  speedFactor_ = SpeedFactor(dorodurSpeed);
  scene::SceneSetupParams params;
  params.device = device;
  params.backBuffer = backBuffer;
  params.brightness = brightness;
  params.speedFactor = speedFactor_;
  params.viewKind = viewKind;
  try {
    current_->BuildScene(params);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT SceneUnits::DrawFrame(gfx::Device* device, float appTime,
                              const std::function<void()>& overScene) {
  if (!current_) return S_OK;
  const scene::FrameContext frame = current_->FrameAt(device, appTime * speedFactor_);
  current_->UpdateScene(frame);
  if (current_->BeginSceneFrame(frame)) {
    current_->DrawScene();
    if (overScene) overScene();
    current_->EndSceneFrame(frame);
  }
  return S_OK;
}

HRESULT SceneUnits::OnDeviceLost(gfx::Device* device) {
  if (!current_) return S_OK;
  current_->ReleaseSceneLists();
  scene::ReleaseSceneDevice(device);
  return S_OK;
}

HRESULT SceneUnits::OnDeviceDestroyed() {
  if (!current_) return S_OK;
  current_->textureCache.Clear();
  // The renderer deletes its vertex programs on the device that made them and
  // holds that device until then: let both go with the device.
  current_->renderer.reset();
  return S_OK;
}

}  // namespace app
