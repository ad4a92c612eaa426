// What the Test window draws: the underwater scene of the application's
// SceneUnits, or the background alone (the device checks use it).
#pragma once
#include "app/scene_units.h"
#include "platform/win32/background_frame.h"
#include "platform/win32/test_saver.h"

namespace win32 {

class BackgroundContent : public FrameContent {
 public:
  HRESULT Build(gfx::Device& device) override { return frame_.Build(device); }
  void Lose() override { frame_.Release(); }
  void Draw(gfx::Device& device, float) override { DrawBackgroundScene(device, frame_); }

 private:
  BackgroundFrame frame_;
};

// The scene with the settings' defaults ("Caustic Lighting" 3, "Dorodur
// Speed" 5) and the centre view, until the application reads its settings.
class SceneContent : public FrameContent {
 public:
  HRESULT Build(gfx::Device& device) override;
  void Lose() override { units_.OnDeviceLost(); }
  void Draw(gfx::Device&, float appTime) override { units_.DrawFrame(appTime); }

 private:
  app::SceneUnits units_;
};

}  // namespace win32
