// The moment itself. Until the scene is assembled this draws the background
// each frame; the scene's build goes before the loop (seeded with
// options.seed instead of the clock) and its update and drawing go where
// the background is drawn.
#include "platform/linux/snapshot_moment.h"

#include <cmath>

#include "platform/linux/background_gradient.h"

namespace snapshot {

uint32_t FrameCount(double time) {
  if (!(time > 0)) return 1;
  return uint32_t(std::llround(time * 100.0)) + 1;
}

HRESULT RenderMoment(gfx::Device& device, core::VirtualClock& clock,
                     const SnapshotOptions& options) {
  linuxos::BackgroundGradient background;
  HRESULT hr = background.Create(device, 0x468E94, 0x71B9BE);
  if (FAILED(hr)) return hr;
  const uint32_t frames = FrameCount(options.time);
  for (uint32_t f = 0; f < frames; ++f) {
    if (f > 0) clock.AdvanceMs(10);
    // Application time of this frame: the clock's milliseconds.
    if (FAILED(device.BeginScene())) continue;
    background.Draw(device);
    device.EndScene();
  }
  return S_OK;
}

}  // namespace snapshot
