// The saver loop's frame hooks served by the underwater scene: each render
// unit gets its own Scene, built when its device is ready and drawn every
// frame at the speed-scaled application time.
#pragma once
#include <span>

#include "app/scene_units.h"
#include "shell/frame_loop.h"

namespace app {

struct SceneSettings {
  int32_t brightness = 3;  // "Caustic Lighting", its default
  int32_t speed = 5;       // "Dorodur Speed"
  bool allScreensSame = false;
};

class SaverFrames : public shell::FrameHooks {
 public:
  SaverFrames(std::span<shell::RenderUnit> units, const shell::FrameTimes* times,
              const SceneSettings& settings);

  // Builds the unit's scene after its device was created.
  HRESULT BuildUnit(int unit, int32_t monitorLeft = 0);

  void ActivateUnit(int unit) override;
  void DrawFrame() override;
  HRESULT OnDeviceLost() override;
  HRESULT OnDeviceReset() override;

  SceneUnits& Scenes() { return scenes_; }

 private:
  std::span<shell::RenderUnit> units_;
  const shell::FrameTimes* times_;
  SceneSettings settings_;
  SceneUnits scenes_;
  int current_ = -1;
  int32_t monitorLeft_[kSceneCount] = {};
};

}  // namespace app
