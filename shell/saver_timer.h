// The saver's clock: the performance counter when there is one, else the
// millisecond clock, read through core::Clock() so tests can drive it.
#pragma once
#include <cstdint>

namespace shell {

enum class TimerCommand { Start, AppTime, Elapsed, Absolute };

// Every result is a 32-bit float of seconds.
float SaverTimer(TimerCommand command);

// What the timer keeps between calls; a default one is the never-started
// state a fresh process begins in.
struct SaverTimerState {
  bool initialised = false;
  bool usesPerformanceCounter = false;
  int64_t ticksPerSecond = 0;
  // Ticks of the counter, or seconds of the millisecond clock.
  double baseTime = 0, lastElapsedTime = 0;
  bool stopped = true;
  bool operator==(const SaverTimerState&) const = default;
};
SaverTimerState CurrentSaverTimerState();
void SetSaverTimerState(const SaverTimerState& state);

}  // namespace shell
