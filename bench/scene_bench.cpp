// The whole scene: one frame's UpdateScene (water included) and a BuildScene
// from the embedded assets, on a device that keeps resources in memory.
#include <benchmark/benchmark.h>

#include "core/clock.h"
#include "scene/scene.h"
#include "tests/fakes/recording_device.h"

namespace {

// Given to SetBuildSeedSource by both benchmarks, so that runs build from one seed and their
// timings can be compared.
uint32_t FixedSeed() { return 7; }

scene::SceneSetupParams Params(gfx::Device* device) {
  scene::SceneSetupParams p;
  p.device = device;
  p.backBuffer.Width = 1024;
  p.backBuffer.Height = 768;
  p.brightness = 5;
  p.speedFactor = 1.1666667f;
  return p;
}

void BM_UpdateScene(benchmark::State& state) {
  scene::SetBuildSeedSource(&FixedSeed);
  fakes::RecordingDevice device{1024, 768};
  core::VirtualClock clock;
  core::SetClock(&clock);
  scene::Scene s;
  // Built once outside the loop, so only the per-frame work is timed.
  s.BuildScene(Params(&device));
  float t = 0;
  for (auto _ : state) {
    clock.AdvanceMs(16);
    // The same step as the clock's 16 ms, in seconds; change both together or the two times drift
    // apart.
    t += 0.016f;
    s.UpdateScene(s.FrameAt(&device, t));
    benchmark::DoNotOptimize(s.root.children.front()->worldViewProjection);
  }
  // The clock is a local object: restore the default before it is destroyed.
  core::SetClock(nullptr);
}
BENCHMARK(BM_UpdateScene)->Unit(benchmark::kMicrosecond);

void BM_BuildScene(benchmark::State& state) {
  scene::SetBuildSeedSource(&FixedSeed);
  fakes::RecordingDevice device{1024, 768};
  scene::Scene s;
  for (auto _ : state) {
    s.ReleaseSceneLists();
    s.BuildScene(Params(&device));
    // Keeps the recorded calls from piling up over the iterations.
    device.ClearCalls();
  }
}
BENCHMARK(BM_BuildScene)->Unit(benchmark::kMillisecond);

}  // namespace
