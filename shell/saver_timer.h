// The saver's clock: the performance counter when there is one, else the
// millisecond clock, read through core::Clock() so tests can drive it.
#pragma once

namespace shell {

enum class TimerCommand { Start, AppTime, Elapsed, Absolute };

// Every result is a 32-bit float of seconds.
float SaverTimer(TimerCommand command);
// Back to the never-started state (tests; a fresh process starts there).
void ResetSaverTimer();

}  // namespace shell
