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

}  // namespace win32
