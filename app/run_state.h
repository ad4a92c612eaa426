// The run state: every process-wide value a saver run reads and changes:
// where the assets come from, the build's seed, the values shared by every
// unit's scene (sway, water step and phase), the clock, the generator and the
// timer. A frame's device, camera and time are not among them: they travel
// in the frame's record (scene/frame_context.h). A RunStateScope sets all of
// them at once and puts back what was there before, also when an exception
// leaves the scope, so that nothing leaks from one run into the next or is
// left pointing at an object that is gone.
#pragma once
#include <concepts>
#include <cstdint>
#include <optional>

#include "shell/saver_timer.h"

// Pointers only: a fixture includes this beside a platform's headers.
namespace assets {
class AssetSource;
class PicturePrefetch;
}  // namespace assets
namespace core {
class ClockSource;
}

namespace app {

// A default RunState is the one a fresh process starts with.
struct RunState {
  assets::AssetSource* assetSource = nullptr;  // nullptr: the embedded assets
  assets::PicturePrefetch* prefetch = nullptr;
  uint32_t (*buildSeed)() = nullptr;           // scene::SeedSource; nullptr: the calendar clock
  std::optional<float> swayOffset;             // empty: drawn on first use
  float waterSmoothedStep = 0;
  std::optional<double> waterPhaseMoment;      // empty: the water's phase follows its frames
  core::ClockSource* clock = nullptr;          // nullptr: the steady system clock (read
                                               // back as that clock's own address)
  uint32_t randState = 1;                      // the C run-time's initial state
  shell::SaverTimerState timer;                // never started
  bool operator==(const RunState&) const = default;
};

RunState CurrentRunState();
void InstallRunState(const RunState& state);

// What a saver run starts from: a fresh process's state, but assets from
// where they come from now (the installed source and prefetch).
RunState FreshRunState();

class RunStateScope {
 public:
  explicit RunStateScope(const RunState& state) : previous_(CurrentRunState()) {
    InstallRunState(state);
  }
  // The current state as `change` edits it: a fixture that sets a few values.
  template <class Change>
    requires std::invocable<Change&, RunState&>
  explicit RunStateScope(Change change) : previous_(CurrentRunState()) {
    RunState state = previous_;
    change(state);
    InstallRunState(state);
  }
  ~RunStateScope() { InstallRunState(previous_); }
  RunStateScope(const RunStateScope&) = delete;
  RunStateScope& operator=(const RunStateScope&) = delete;

 private:
  RunState previous_;
};

}  // namespace app
