// The saver's Test mode on Win32 and Direct3D 8: the "D3DSaverWndClass"
// window with a 600 x 400 client area, one windowed device, and the message
// and frame loop. What a frame draws is a FrameContent, so the scene plugs in
// where the background frame stands today.
#pragma once
#include <cstdint>

#include "gfx/device.h"
#include "platform/win32/saver_window_class.h"
#include "platform/win32/win32_api.h"

namespace win32 {

class FrameContent {
 public:
  virtual ~FrameContent() = default;
  // After the device exists and after every successful Reset.
  virtual HRESULT Build(gfx::Device& device) = 0;
  // Before a Reset or the device's release: drop what Build made.
  virtual void Lose() = 0;
  // One frame with its own BeginScene and EndScene, not presented; appTime
  // in seconds since the loop started.
  virtual void Draw(gfx::Device& device, float appTime) = 0;
};

// The test window: (50, 50)-(650, 450) adjusted for the caption style, so
// its client area is 600 x 400.
HWND CreateTestWindow(HINSTANCE instance, void* creationParameter);

// Runs Test mode until its window is closed; 0 on a clean end. With
// closeAfterFrames > 0 the window is sent WM_CLOSE after that many
// presented frames (for tests; the saver itself never stops by itself).
int RunTestMode(HINSTANCE instance, FrameContent& content, uint32_t closeAfterFrames);

}  // namespace win32
