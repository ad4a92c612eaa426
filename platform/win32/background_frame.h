// The frame the saver draws until the scene is plugged in: the underwater
// background alone, two pre-transformed gradient quads over a deepColour
// clear. Device-only code, so any Device draws it.
#pragma once
#include "gfx/device.h"

namespace win32 {

constexpr gfx::D3DCOLOR kDeepColour = 0x468E94;
constexpr gfx::D3DCOLOR kLightColour = 0x71B9BE;

class BackgroundFrame {
 public:
  BackgroundFrame() = default;
  BackgroundFrame(const BackgroundFrame&) = delete;
  BackgroundFrame& operator=(const BackgroundFrame&) = delete;
  ~BackgroundFrame() { Release(); }

  // Sizes the quads to the device's back buffer.
  HRESULT Build(gfx::Device& device);
  // Clear and the two quads; call between BeginScene and EndScene.
  void Draw(gfx::Device& device);
  void Release();

 private:
  gfx::VertexBuffer* upperQuad_ = nullptr;
  gfx::VertexBuffer* bandQuad_ = nullptr;
};

// One whole frame of the background: BeginScene, Draw, EndScene.
HRESULT DrawBackgroundScene(gfx::Device& device, BackgroundFrame& frame);

}  // namespace win32
