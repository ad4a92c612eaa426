#include "app/moment.h"

#include <cmath>
#include <memory>

#include "app/scene_units.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "gfx/current.h"
#include "render/water_surface.h"

namespace app {
namespace {
uint32_t g_seed = 1;
uint32_t MomentSeed() { return g_seed; }
}  // namespace

uint32_t MomentFrameCount(double time) {
  if (!(time > 0)) return 1;
  return uint32_t(std::llround(time * 100.0)) + 1;
}

HRESULT RenderMoment(gfx::Device& device, uint32_t width, uint32_t height,
                     const MomentOptions& options) {
  // Process-wide state a saver run starts from.
  core::CrtSrand(1);
  scene::ResetSwayOffset();
  render::SetWaterSmoothedStep(0);
  core::VirtualClock clock;
  core::SetClock(&clock);
  g_seed = options.seed;
  scene::SetBuildSeedSource(&MomentSeed);

  HRESULT hr = S_OK;
  {
    auto units = std::make_unique<SceneUnits>();
    units->OnUnitSelected(0, &device);
    gfx::SurfaceDesc backBuffer;
    backBuffer.Width = width;
    backBuffer.Height = height;
    hr = units->OnDeviceReset(backBuffer, options.brightness, options.speed, options.view);
    if (SUCCEEDED(hr)) {
      const uint32_t frames = MomentFrameCount(options.time);
      const float speed = SpeedFactor(options.speed);
      scene::Scene* s = units->CurrentScene();
      for (uint32_t f = 0; f < frames; ++f) {
        if (f > 0) clock.AdvanceMs(10);
        float appTime = f + 1 == frames ? float(options.time) : float(f) * 0.01f;
        if (f + 1 < frames) {
          // Only the ripples depend on the frames between: advance, don't draw.
          s->UpdateScene(appTime * speed);
        } else {
          units->DrawFrame(appTime);
        }
      }
    }
    units->OnDeviceLost();
  }
  scene::SetBuildSeedSource(nullptr);
  core::SetClock(nullptr);
  gfx::SetCurrentDevice(nullptr);
  return hr;
}

}  // namespace app
