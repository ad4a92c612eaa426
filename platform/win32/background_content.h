// The frame content of the first Windows build: the background alone, until
// the scene is plugged into the loop.
#pragma once
#include "platform/win32/background_frame.h"
#include "platform/win32/test_saver.h"

namespace win32 {

class BackgroundContent : public FrameContent {
 public:
  HRESULT Build(gfx::Device& device) override { return frame_.Build(device); }
  void Lose() override { frame_.Release(); }
  void Draw(gfx::Device& device, float) override { frame_.Draw(device); }

 private:
  BackgroundFrame frame_;
};

}  // namespace win32
