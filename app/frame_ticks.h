// Frames on a time grid shared by the saver's instances on one display, so
// that the monitors of a panorama show one moment even when each instance
// draws and presents on its own: a frame shows the moment of a tick (a
// multiple of kTickSeconds on the shared clock, counted from its origin) and
// is presented when that tick is due. The instances agree on a stride, the
// ticks per frame that the slowest of them needs, and draw only the ticks
// that are multiples of it, so two that keep up show the same tick at the
// same time. A frame is planned from the clock each time: an instance that
// fell behind skips to the next tick it can make instead of showing an old one.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace app {

// 5 ms: half the frame loop's own step (its sleep before every frame), so
// a frame's period is its cost rounded up by less than half a sleep. The
// stride's hysteresis keeps finer ticks from following every jitter of the
// cost; the moments keep three decimals in the present log.
constexpr double kTicksPerSecond = 200;
constexpr double kTickSeconds = 1 / kTicksPerSecond;

class TickPacer {
 public:
  // A frame starts at shared time now: the tick it shows, the first multiple
  // of stride (≥ 1) whose moment this instance can still present on time
  // with its usual draw and present and a tenth to spare.
  int64_t Plan(double now, uint32_t stride);
  // When the present should begin so that its picture shows at the tick:
  // earlier by what a present usually takes.
  double PresentAt() const;
  // The frame's units are drawn; its present ran from start to end.
  void Drawn(double now);
  void Presented(double start, double end);

  int64_t Tick() const { return tick_; }
  // Divided, so that the moment printed with three decimals reads back as
  // the same double.
  double Moment() const { return double(tick_) / kTicksPerSecond; }
  // Ticks per frame this instance needs: its recent cycle from one present's
  // end to the next (without waiting), the second longest of the last 16 so
  // that one slow frame (the first, which compiles the shaders) does not
  // decide, with a tenth to spare, rounded up. It rises at once and falls only after kCalmFrames frames
  // that needed less: a stride that follows every jitter of the cost would
  // keep changing the grid the instances share.
  uint32_t OwnStride() const { return stride_; }
  static constexpr uint32_t kCalmFrames = 64;

 private:
  static constexpr std::size_t kHistory = 16;
  struct Costs {
    std::array<double, kHistory> v{};
    std::size_t n = 0;
    void Add(double x) { v[n++ % kHistory] = x; }
    double Median() const;
    double SecondLongest() const;
  };
  Costs draw_, present_, cycle_;
  int64_t tick_ = 0;
  uint32_t stride_ = 1, calm_ = 0;
  bool plannedAny_ = false;
  double planned_ = 0, drawn_ = 0, lastPresentEnd_ = -1;
};

}  // namespace app
