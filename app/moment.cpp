#include "app/moment.h"

#include <cmath>
#include <memory>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "core/clock.h"
#include "render/water_surface.h"

namespace app {
namespace {
uint32_t g_seed = 1;
uint32_t MomentSeed() { return g_seed; }

// What the water carries from one frame to the next, and the clock it reads.
struct WaterState {
  float phase = 0;
  uint32_t lastTime = 0;
  float smoothedStep = 0;
  int64_t clockMicros = 0;
};

WaterState Save(const render::WaterSurface* water, core::VirtualClock& clock) {
  WaterState s;
  if (water) {
    s.phase = water->phase;
    s.lastTime = water->lastTime;
  }
  s.smoothedStep = render::WaterSmoothedStep();
  int64_t micros = 0;
  clock.QueryPerformanceCounter(&micros);
  s.clockMicros = micros;
  return s;
}

void Restore(const WaterState& s, render::WaterSurface* water, core::VirtualClock& clock) {
  if (water) {
    water->phase = s.phase;
    water->lastTime = s.lastTime;
  }
  render::SetWaterSmoothedStep(s.smoothedStep);
  clock.SetMicros(s.clockMicros);
}

// Whether the water is in view at scene time t: when it is not, the frame
// keeps the surface of the last frame that saw it.
bool WaterInView(scene::Scene* s, float t) {
  if (!s->water) return true;
  s->camera.UpdateCamera(t);
  return s->water->ComputeProjector(s->camera.view, s->camera.projection);
}

}  // namespace

uint32_t MomentFrameCount(double time) {
  if (!(time > 0)) return 1;
  return uint32_t(std::llround(time * 100.0)) + 1;
}

HRESULT RenderMoment(gfx::Device& device, uint32_t width, uint32_t height,
                     const MomentOptions& options) {
  g_seed = options.seed;
  core::VirtualClock clock;
  RunState run = FreshRunState();
  run.clock = &clock;
  run.buildSeed = &MomentSeed;
  run.swayOffset = options.sway;
  if (options.waterFromMoment) run.waterPhaseMoment = options.time;
  const RunStateScope scope(run);

  HRESULT hr = S_OK;
  {
    auto units = std::make_unique<SceneUnits>();
    units->OnUnitSelected(0);
    gfx::SurfaceDesc backBuffer;
    backBuffer.Width = width;
    backBuffer.Height = height;
    hr = units->OnDeviceReset(&device, backBuffer, options.brightness, options.speed, options.view);
    if (SUCCEEDED(hr)) {
      const uint32_t frames = MomentFrameCount(options.time);
      const float speed = SpeedFactor(options.speed);
      scene::Scene* s = units->CurrentScene();
      render::WaterSurface* water = s ? s->water.get() : nullptr;
      // The record of frame f: each update reads its time and camera from it.
      auto frameAt = [&](uint32_t f) { return s->FrameAt(&device, float(f) * 0.01f * speed); };
      const WaterState start = Save(water, clock);
      // Frame 0 is a whole update: it draws the camera's sway from the
      // run-time generator and fills the surface once.
      if (frames > 1 && s) s->UpdateScene(frameAt(0));
      const WaterState afterFirst = Save(water, clock);

      // Frames first..last - 1 move the water on; `full` (if not 0) gets a
      // whole update, so that its surface is the one left in the buffer.
      auto advance = [&](uint32_t first, uint32_t last, uint32_t full) -> bool {
        for (uint32_t f = first; f < last; ++f) {
          clock.AdvanceMs(10);
          if (f == full) {
            s->UpdateScene(frameAt(f));
          } else if (water) {
            water->AdvancePhase();
          }
          if (options.progress && f % kMomentProgressFrames == 0 && !options.progress(f, frames))
            return false;
        }
        return true;
      };
      if (frames > 1 && s && !advance(1, frames - 1, 0)) hr = kMomentStopped;

      if (SUCCEEDED(hr) && frames > 1 && s && !WaterInView(s, float(options.time) * speed)) {
        // Rare: the last frame does not see the water. Find the last frame
        // that did, and run again with a whole update there.
        Restore(afterFirst, water, clock);
        uint32_t lastSeen = 0;
        for (uint32_t f = 1; f + 1 < frames; ++f) {
          clock.AdvanceMs(10);
          if (water) water->AdvancePhase();
          if (WaterInView(s, frameAt(f).time)) lastSeen = f;
          if (options.progress && f % kMomentProgressFrames == 0 && !options.progress(f, frames)) {
            hr = kMomentStopped;
            break;
          }
        }
        if (SUCCEEDED(hr)) {
          if (lastSeen == 0) {
            Restore(start, water, clock);
            s->UpdateScene(frameAt(0));  // frame 0's surface again
          } else {
            Restore(afterFirst, water, clock);
          }
          if (!advance(1, frames - 1, lastSeen)) hr = kMomentStopped;
        }
      }
      if (SUCCEEDED(hr)) {
        if (frames > 1) clock.AdvanceMs(10);
        const float at = frames > 1 ? float(options.time) : 0.0f;
        if (options.discardFirstDraw) {
          const WaterState before = Save(water, clock);
          units->DrawFrame(&device, at);
          device.Present();  // the driver finishes the discarded frame here
          Restore(before, water, clock);
        }
        units->DrawFrame(&device, at);
        if (options.progress) options.progress(frames, frames);
      }
    }
    units->OnDeviceLost(&device);
  }
  return hr;
}

}  // namespace app
