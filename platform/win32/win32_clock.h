// The real clocks: timeGetTime and the performance counter, installed behind
// core's clock seam so that the snapshot tool and tests can replace them.
#pragma once
#include "core/clock.h"

namespace win32 {

class Win32Clock : public core::ClockSource {
 public:
  uint32_t TimeGetTime() override;
  bool QueryPerformanceFrequency(int64_t* f) override;
  bool QueryPerformanceCounter(int64_t* c) override;
};

// Installs a process-wide Win32Clock as core::Clock().
void InstallWin32Clock();

enum class TimerCommand { Start, AppTime, Elapsed, Absolute };

// The saver's clock on core::Clock(): seconds since Start, since the last
// Elapsed query, or absolute. The first call picks the performance counter
// when it has a frequency, else timeGetTime.
float SaverTimer(TimerCommand command);

}  // namespace win32
