// The two clocks the saver reads: timeGetTime-style milliseconds and the
// performance counter. Back-ends install the real sources; tests and the
// snapshot tool install virtual ones.
#pragma once
#include <cstdint>

namespace core {

class ClockSource {
 public:
  virtual ~ClockSource() = default;
  virtual uint32_t TimeGetTime() = 0;                 // milliseconds, wraps at 2^32
  virtual bool QueryPerformanceFrequency(int64_t* f) = 0;
  virtual bool QueryPerformanceCounter(int64_t* c) = 0;
};

// A clock driven by hand: time only moves when told to.
class VirtualClock : public ClockSource {
 public:
  uint32_t TimeGetTime() override { return static_cast<uint32_t>(micros_ / 1000); }
  bool QueryPerformanceFrequency(int64_t* f) override { *f = 1000000; return true; }
  bool QueryPerformanceCounter(int64_t* c) override { *c = micros_; return true; }
  void AdvanceMs(uint32_t ms) { micros_ += int64_t(ms) * 1000; }
  void SetMicros(int64_t us) { micros_ = us; }

 private:
  int64_t micros_ = 0;
};

// The process-wide clock; never null (a steady system clock by default).
ClockSource& Clock();
void SetClock(ClockSource* source);  // nullptr restores the default

inline uint32_t TimeGetTime() { return Clock().TimeGetTime(); }

}  // namespace core
