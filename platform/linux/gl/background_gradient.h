// The background of every frame, drawn as the renderer draws it: a clear to
// deepColour, then two pre-transformed quads (solid lightColour over the top
// half, the light-to-deep band between H / 2.9 and H / 1.9). The test window
// shows it until the scene is plugged in, and the tests check the device with it.
#pragma once
#include <cstdint>

#include "gfx/device.h"

namespace linuxos {

class BackgroundGradient {
 public:
  ~BackgroundGradient();
  // Sizes the quads to the device's back buffer.
  HRESULT Create(gfx::Device& device, gfx::D3DCOLOR deep, gfx::D3DCOLOR light);
  void Draw(gfx::Device& device);
  void Release();

 private:
  gfx::VertexBuffer* upper_ = nullptr;
  gfx::VertexBuffer* band_ = nullptr;
  gfx::D3DCOLOR deep_ = 0;
};

}  // namespace linuxos
