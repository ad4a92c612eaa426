/*
 * Reads the system's millisecond and performance counters; the two performance queries write their
 * output only on success.
 */
#include "platform/win32/win32_clock.h"

#include "platform/win32/win32_api.h"

namespace win32 {

uint32_t Win32Clock::TimeGetTime() { return timeGetTime(); }

bool Win32Clock::QueryPerformanceFrequency(int64_t* f) {
  LARGE_INTEGER v;
  // A zero frequency counts as failure, as ticks divided by it give no time.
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
  // Static, so the pointer core keeps outlives this call.
  static Win32Clock clock;
  core::SetClock(&clock);
}

}  // namespace win32
