#include "platform/win32/win32_clock.h"

#include "platform/win32/win32_api.h"

namespace win32 {

uint32_t Win32Clock::TimeGetTime() { return timeGetTime(); }

bool Win32Clock::QueryPerformanceFrequency(int64_t* f) {
  LARGE_INTEGER v;
  if (!::QueryPerformanceFrequency(&v) || v.QuadPart == 0) return false;
  *f = v.QuadPart;
  return true;
}

bool Win32Clock::QueryPerformanceCounter(int64_t* c) {
  LARGE_INTEGER v;
  if (!::QueryPerformanceCounter(&v)) return false;
  *c = v.QuadPart;
  return true;
}

void InstallWin32Clock() {
  static Win32Clock clock;
  core::SetClock(&clock);
}

namespace {

struct TimerState {
  bool initialised = false;
  bool usesPerformanceCounter = false;
  int64_t ticksPerSecond = 0;
  int64_t baseTicks = 0, lastElapsedTicks = 0;
  double baseSeconds = 0, lastElapsedSeconds = 0;
  bool stopped = true;
};
TimerState g_timer;

}  // namespace

float SaverTimer(TimerCommand command) {
  TimerState& t = g_timer;
  core::ClockSource& clock = core::Clock();
  if (!t.initialised) {
    t.initialised = true;
    t.usesPerformanceCounter = clock.QueryPerformanceFrequency(&t.ticksPerSecond);
  }
  if (t.usesPerformanceCounter) {
    int64_t now = 0;
    clock.QueryPerformanceCounter(&now);
    const double f = double(t.ticksPerSecond);
    switch (command) {
      case TimerCommand::Start:
        if (t.stopped) {
          t.baseTicks = now;
          t.stopped = false;
          t.lastElapsedTicks = now;
        }
        return 0.0f;
      case TimerCommand::AppTime:
        return float(double(now - t.baseTicks) / f);
      case TimerCommand::Elapsed: {
        const double seconds = double(now - t.lastElapsedTicks) / f;
        t.lastElapsedTicks = now;
        return float(seconds);
      }
      case TimerCommand::Absolute:
        return float(double(now) / f);
    }
    return 0.0f;
  }
  const double now = double(clock.TimeGetTime()) * 0.001;
  switch (command) {
    case TimerCommand::Start:
      if (t.stopped) {
        t.baseSeconds = now;
        t.stopped = false;
        t.lastElapsedSeconds = now;
      }
      return 0.0f;
    case TimerCommand::AppTime:
      return float(now - t.baseSeconds);
    case TimerCommand::Elapsed: {
      const double seconds = now - t.lastElapsedSeconds;
      t.lastElapsedSeconds = now;
      return float(seconds);
    }
    case TimerCommand::Absolute:
      return float(now);
  }
  return 0.0f;
}

}  // namespace win32
