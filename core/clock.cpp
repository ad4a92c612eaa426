/*
 * Supplies the process-wide time source: a replaceable pointer that starts at a steady clock and
 * returns to it when given null. Installed sources are not owned, so they must outlive their use.
 */
#include "core/clock.h"

#include <chrono>

namespace core {
namespace {

class SteadyClock : public ClockSource {
 public:
  uint32_t TimeGetTime() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Keeps the low 32 bits, so the value wraps after about 49.7 days.
    return static_cast<uint32_t>(ms.count());
  }
  bool QueryPerformanceFrequency(int64_t* f) override {
    *f = 1000000000;
    return true;
  }
  bool QueryPerformanceCounter(int64_t* c) override {
    *c = std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
             .count();
    return true;
  }
};

SteadyClock g_default;
ClockSource* g_clock = &g_default;

}  // namespace

ClockSource& Clock() { return *g_clock; }
void SetClock(ClockSource* source) { g_clock = source ? source : &g_default; }

}  // namespace core
