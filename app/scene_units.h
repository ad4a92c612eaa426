// The drawing side of the application: one Scene per screen unit, built
// when the unit's device is ready and drawn every frame at the speed-scaled
// time. The shell's application class forwards its hooks here.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "scene/scene.h"

namespace app {

constexpr int kSceneCount = 10;

// ("Dorodur Speed" - 1) x 1/6 (as a float, used in double) + 0.5, rounded to float.
float SpeedFactor(int32_t dorodurSpeed);

// Which half of the panorama a unit shows, from the number of units, the
// left edge of its monitor and "AllScreensSame".
scene::ViewKind ViewKindOf(int unitCount, int32_t monitorLeft, bool allScreensSame);

class SceneUnits {
 public:
  SceneUnits();
  SceneUnits(const SceneUnits&) = delete;
  SceneUnits& operator=(const SceneUnits&) = delete;

  // The unit's scene; each call below works on it and the unit's device.
  void OnUnitSelected(int index);
  // Builds the current unit's scene. Returns E_FAIL only when the build ran out of memory.
  HRESULT OnDeviceReset(gfx::Device* device, const gfx::SurfaceDesc& backBuffer, int32_t brightness,
                        int32_t dorodurSpeed, scene::ViewKind viewKind);
  // The frame's record is made here, once: the scene's update and draw read
  // the device, camera and time from it. overScene, when given, draws over
  // the finished scene before EndScene.
  HRESULT DrawFrame(gfx::Device* device, float appTime,
                    const std::function<void()>& overScene = {});
  HRESULT OnDeviceLost(gfx::Device* device);
  // The unit's device objects are going away with the device: its cached
  // textures must not reach the next device's scene build.
  HRESULT OnDeviceDestroyed();

  scene::Scene* CurrentScene() { return current_; }
  scene::Scene& SceneAt(int index) { return *scenes_[index]; }

 private:
  std::unique_ptr<scene::Scene> scenes_[kSceneCount];
  scene::Scene* current_ = nullptr;
  float speedFactor_ = 1.0f;
};

}  // namespace app
