// marevia-soak [FRAMES]: the scene updated and drawn FRAMES times (default a
// million) on the recording device, on a virtual clock of 10 ms frames. It
// prints the live device objects, the heap in use and the resident set every
// twentieth of the run, and fails when the live objects change or the heap
// grows after the first twentieth.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "core/clock.h"
#include "soak/process_memory.h"
#include "tests/fakes/recording_device.h"

namespace {
uint32_t Seed() { return 1; }
}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  if (frames < 20) {
    std::fprintf(stderr, "usage: marevia-soak [FRAMES >= 20]\n");
    return 2;
  }
  fakes::RecordingDevice device(800, 600);
  core::VirtualClock clock;
  int status = 0;
  {
    app::RunState run = app::FreshRunState();
    run.clock = &clock;
    run.buildSeed = &Seed;
    const app::RunStateScope scope(run);
    auto units = std::make_unique<app::SceneUnits>();
    units->OnUnitSelected(0);
    gfx::SurfaceDesc bb;
    bb.Width = 800;
    bb.Height = 600;
    if (FAILED(units->OnDeviceReset(&device, bb, 5, 5, scene::ViewKind::Center))) return 1;
    std::printf("%10s %8s %8s %12s %10s\n", "frame", "live", "programs", "heap_bytes", "rss_kib");
    int liveAtStart = -1;
    size_t heapAtStart = 0, heapMax = 0;
    for (long f = 1; f <= frames; ++f) {
      clock.AdvanceMs(10);
      units->DrawFrame(&device, float(double(f) * 0.01));
      device.ClearCalls();
      if (f % (frames / 20) == 0) {
        const int live = device.LiveObjects();
        const size_t heap = soak::HeapInUse();
        std::printf("%10ld %8d %8d %12zu %10zu\n", f, live, device.LiveShaders(), heap,
                    soak::ResidentKiB());
        std::fflush(stdout);
        if (liveAtStart < 0) {
          liveAtStart = live;
          heapAtStart = heap;
        } else {
          if (live != liveAtStart) status = 1;
          if (heap > heapMax) heapMax = heap;
        }
      }
    }
    // Allocator noise is a few KiB; a leak of one block a frame is megabytes.
    if (heapMax > heapAtStart + 64 * 1024) status = 1;
    units->OnDeviceLost(&device);
  }
  device.ReleaseBindings();
  std::printf("after release: live %d, programs %d\n", device.LiveObjects(), device.LiveShaders());
  if (device.LiveObjects() != 0) status = 1;
  std::printf("%s\n", status ? "FAIL" : "ok");
  return status;
}
