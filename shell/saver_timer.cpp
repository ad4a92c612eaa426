/*
 * Keeps one process-wide clock that counts in ticks or in seconds, a choice made on the first
 * call. Now reads it in that unit, Seconds converts a difference, and SaverTimer answers from two
 * marks in the shared state. Start must come first for AppTime to count from the saver's start.
 */
#include "shell/saver_timer.h"

#include "core/clock.h"

namespace shell {
namespace {

SaverTimerState timer;

double Now() {
  if (timer.usesPerformanceCounter) {
    int64_t c = 0;
    core::Clock().QueryPerformanceCounter(&c);
    return double(c);
  }
  return double(core::TimeGetTime()) * 0.001;
}

double Seconds(double difference) {
  return timer.usesPerformanceCounter ? difference / double(timer.ticksPerSecond) : difference;
}

}  // namespace

float SaverTimer(TimerCommand command) {
  if (!timer.initialised) {
    timer.initialised = true;
    int64_t f = 0;
    timer.usesPerformanceCounter = core::Clock().QueryPerformanceFrequency(&f) && f > 0;
    timer.ticksPerSecond = f;
  }
  double now = Now();
  switch (command) {
    case TimerCommand::Start:
      // Only a Start in the stopped state sets the marks; a repeated one leaves the running times
      // alone.
      if (timer.stopped) {
        timer.baseTime = now;
        timer.stopped = false;
        timer.lastElapsedTime = now;
      }
      return 0.0f;
    case TimerCommand::AppTime: return float(Seconds(now - timer.baseTime));
    // Each call moves the mark, so a second reader within a frame would shorten the next result.
    case TimerCommand::Elapsed: {
      double e = Seconds(now - timer.lastElapsedTime);
      timer.lastElapsedTime = now;
      return float(e);
    }
    case TimerCommand::Absolute:
      return float(timer.usesPerformanceCounter ? now / double(timer.ticksPerSecond) : now);
  }
  return 0.0f;
}

SaverTimerState CurrentSaverTimerState() { return timer; }
void SetSaverTimerState(const SaverTimerState& state) { timer = state; }

}  // namespace shell
