// One moment of the saver rendered reproducibly: what marevia-snapshot asks
// for, and the function that renders it (the scene plugs in there).
#pragma once
#include <cstdint>
#include <string>

#include "core/clock.h"
#include "gfx/device.h"

namespace snapshot {

enum class View { Right = 0, Left = 1, Center = 2 };  // the ViewKind values

struct SnapshotOptions {
  double time = 0;        // application time T in seconds
  uint32_t width = 800, height = 600;
  uint32_t seed = 1;      // replaces the clock seed of BuildScene
  View view = View::Center;
  int brightness = 3;     // "Caustic Lighting"
  int speed = 5;          // "Dorodur Speed"
  std::string out;
};

// Frames of 10 ms from application time 0 to T (T itself the last frame).
uint32_t FrameCount(double time);

// Renders frame after frame on the device, advancing the virtual clock 10 ms
// before each, and leaves the frame of time T in the back buffer.
HRESULT RenderMoment(gfx::Device& device, core::VirtualClock& clock,
                     const SnapshotOptions& options);

}  // namespace snapshot
