// Frames on the shared clock's ticks, with instances simulated on a virtual
// clock: each frame a sleep, a draw and a present of given lengths.
#include "app/frame_ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

namespace {

using app::kTickSeconds;
using app::TickPacer;

struct Instance {
  double sleep = 0.010, draw = 0, present = 0;
  double now = 0;
  TickPacer pacer;
  std::vector<int64_t> ticks;
  std::vector<double> shown;        // when each present ended
  std::vector<double> plannedAt;    // when each frame was planned
  std::function<double(size_t frame)> drawOf;  // overrides draw when set

  void Frame(uint32_t stride) {
    now += sleep;
    plannedAt.push_back(now);
    ticks.push_back(pacer.Plan(now, stride));
    now += drawOf ? drawOf(ticks.size() - 1) : draw;
    pacer.Drawn(now);
    now = std::max(now, pacer.PresentAt());
    const double start = now;
    now += present;
    pacer.Presented(start, now);
    shown.push_back(now);
  }
};

double MedianInterval(const std::vector<double>& shown, size_t from) {
  std::vector<double> d;
  for (size_t i = from + 1; i < shown.size(); ++i) d.push_back(shown[i] - shown[i - 1]);
  std::nth_element(d.begin(), d.begin() + long(d.size() / 2), d.end());
  return d[d.size() / 2];
}

TEST(TickPacer, AloneItsFramesComeAtItsOwnCostRoundedUpToTicks) {
  // The frame rate drops by the rounding to whole ticks (and the tenth kept
  // in hand), no more; each picture is shown when its tick is due.
  struct Case {
    double draw, present;
  };
  for (const Case& c : {Case{0.012, 0.004}, Case{0.030, 0.008}, Case{0.085, 0.015}}) {
    Instance a;
    a.draw = c.draw, a.present = c.present;
    a.now = 3.0;  // a clock that started before this instance
    for (int i = 0; i < 200; ++i) a.Frame(a.pacer.OwnStride());
    const double cost = a.sleep + c.draw + c.present;
    const double interval = MedianInterval(a.shown, 100);
    EXPECT_GE(interval, cost - 1e-9) << c.draw;
    EXPECT_LE(interval, std::ceil(cost * 1.1 / kTickSeconds) * kTickSeconds + 1e-9) << c.draw;
    for (size_t i = 100; i < a.ticks.size(); ++i)
      EXPECT_NEAR(a.shown[i], double(a.ticks[i]) * kTickSeconds, 1e-9) << c.draw << " frame " << i;
  }
}

TEST(TickPacer, TwoInstancesOfDifferentCostsShowTheSameTicks) {
  // The stride is the most either needs, so both draw every multiple of it.
  Instance a, b;
  a.draw = 0.021, a.present = 0.003;
  b.draw = 0.034, b.present = 0.006;
  b.now = 0.4;  // joined later
  for (int i = 0; i < 600; ++i) {
    Instance& next = a.now <= b.now ? a : b;
    next.Frame(std::max(a.pacer.OwnStride(), b.pacer.OwnStride()));
  }
  ASSERT_GT(a.ticks.size(), 200u);
  ASSERT_GT(b.ticks.size(), 200u);
  const int64_t from = std::max(a.ticks[100], b.ticks[100]);
  const int64_t to = std::min(a.ticks.back(), b.ticks.back());
  std::set<int64_t> ta, tb;
  for (int64_t t : a.ticks) if (t >= from && t <= to) ta.insert(t);
  for (int64_t t : b.ticks) if (t >= from && t <= to) tb.insert(t);
  EXPECT_GT(ta.size(), 50u);
  EXPECT_EQ(ta, tb);
}

TEST(TickPacer, AFrameThatFallsBehindSkipsToATickStillAhead) {
  // Frame 50 takes 300 ms: the next frame shows a tick after its own start,
  // not the one the slow frame missed; ticks only grow and none repeats.
  Instance a;
  a.present = 0.004;
  a.drawOf = [](size_t frame) { return frame == 50 ? 0.300 : 0.015; };
  for (int i = 0; i < 120; ++i) a.Frame(a.pacer.OwnStride());
  for (size_t i = 1; i < a.ticks.size(); ++i) {
    EXPECT_GT(a.ticks[i], a.ticks[i - 1]) << i;
    EXPECT_GE(double(a.ticks[i]) * kTickSeconds, a.plannedAt[i] - 1e-9) << i;
  }
  // One slow frame does not make the instance slow (the first one, which
  // builds the shaders, is such a frame).
  EXPECT_LE(a.pacer.OwnStride(), uint32_t(std::ceil((0.010 + 0.015 + 0.004) * 1.1 / kTickSeconds)));
}

TEST(TickPacer, TheStrideRisesAtOnceAndFallsOnlyAfterCalmFrames) {
  Instance a;
  a.present = 0.002;
  a.drawOf = [](size_t frame) { return frame >= 40 && frame < 60 ? 0.060 : 0.010; };
  uint32_t high = 0;
  for (int i = 0; i < 62; ++i) a.Frame(a.pacer.OwnStride());
  high = a.pacer.OwnStride();
  EXPECT_GE(high, uint32_t(0.070 / kTickSeconds));
  for (uint32_t i = 0; i + 20 < TickPacer::kCalmFrames; ++i) a.Frame(a.pacer.OwnStride());
  EXPECT_EQ(a.pacer.OwnStride(), high);
  for (uint32_t i = 0; i < TickPacer::kCalmFrames; ++i) a.Frame(a.pacer.OwnStride());
  EXPECT_LT(a.pacer.OwnStride(), high);
}

TEST(TickPacer, MomentsReadBackFromTheirPrintedForm) {
  // The present log prints moments with three decimals; the snapshot tool
  // reads them back and must draw the very same moment.
  TickPacer p;
  for (double now : {0.0, 12.344, 3599.991, 86399.0}) {
    p.Plan(now, 1);
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", p.Moment());
    EXPECT_EQ(std::strtod(text, nullptr), p.Moment()) << text;
  }
}

}  // namespace
