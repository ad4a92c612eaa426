#include "app/frame_ticks.h"

#include <algorithm>
#include <cmath>

namespace app {

double TickPacer::Costs::SecondLongest() const {
  const size_t count = std::min(n, kHistory);
  if (count < 2) return count ? v[0] : 0.0;
  std::array<double, kHistory> s = v;
  std::nth_element(s.begin(), s.begin() + long(count - 2), s.begin() + long(count));
  return s[count - 2];
}

double TickPacer::Costs::Median() const {
  const size_t count = std::min(n, kHistory);
  if (!count) return 0;
  std::array<double, kHistory> s = v;
  std::nth_element(s.begin(), s.begin() + long(count / 2), s.begin() + long(count));
  return s[count / 2];
}

int64_t TickPacer::Plan(double now, uint32_t stride) {
  planned_ = now;
  const int64_t m = std::max<int64_t>(1, stride);
  // The tenth to spare that the stride keeps: a frame planned right after
  // its sleep then still makes the next multiple of the stride.
  const double ready = now + (draw_.Median() + present_.Median()) * 1.1;
  int64_t k = std::max<int64_t>(int64_t(std::ceil(ready / kTickSeconds - 1e-9)), 0);
  if (plannedAny_) k = std::max(k, tick_ + 1);  // a tick is shown once
  tick_ = (k + m - 1) / m * m;
  plannedAny_ = true;
  return tick_;
}

double TickPacer::PresentAt() const { return Moment() - present_.Median(); }

void TickPacer::Drawn(double now) {
  drawn_ = now;
  draw_.Add(std::max(0.0, now - planned_));
}

void TickPacer::Presented(double start, double end) {
  const double took = std::max(0.0, end - start);
  present_.Add(took);
  // The cycle leaves out the wait for the tick: it is what the instance
  // needs, not what the stride made it take.
  if (lastPresentEnd_ >= 0) cycle_.Add(std::max(0.0, drawn_ - lastPresentEnd_) + took);
  lastPresentEnd_ = end;

  const double ticks = std::ceil(cycle_.SecondLongest() * 1.1 / kTickSeconds - 1e-9);
  const uint32_t need = uint32_t(std::clamp(ticks, 1.0, 1000.0));
  if (need >= stride_) {
    stride_ = need;
    calm_ = 0;
  } else if (++calm_ >= kCalmFrames) {
    stride_ = need;
    calm_ = 0;
  }
}

}  // namespace app
