// One moment of the saver, rendered reproducibly on any device: the scene is
// built with a given seed in place of the calendar clock, then advanced in
// 10 ms frames of a virtual clock from application time 0 to T, and the
// frame of time T is drawn. Both snapshot tools call this.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "core/hresult.h"
#include "gfx/device.h"
#include "scene/camera.h"
#include "settings/settings_table.h"

namespace app {

// What RenderMoment returns when its progress callback asked it to stop
// (the value of E_ABORT).
constexpr HRESULT kMomentStopped = static_cast<HRESULT>(0x80004004u);

struct MomentOptions {
  double time = 0;  // application time in seconds
  uint32_t seed = 1;
  scene::ViewKind view = scene::ViewKind::Center;
  int32_t brightness = settings::SpecOf(settings::Setting::CausticLighting).defaultNumber;
  int32_t speed = settings::SpecOf(settings::Setting::DorodurSpeed).defaultNumber;
  // A measuring aid: the frame of T is drawn and presented once first and
  // the water put back, so that the frame left is the same moment drawn
  // with the driver's programs already made (a steady frame's work).
  bool discardFirstDraw = false;
  // What instances sharing a scene also share (app/shared_scene.h,
  // app/frame_ticks.h): the cameras' sway offset (empty: drawn from the
  // generator as a lone saver does) and the water's phase taken from the
  // moment rather than summed over the frames before it.
  std::optional<float> sway;
  bool waterFromMoment = false;
  // Called every kMomentProgressFrames frames with the frames done and the
  // total; returning false stops the run. May be empty.
  std::function<bool(uint32_t done, uint32_t total)> progress;
};

constexpr uint32_t kMomentProgressFrames = 1 << 14;

// Frames of 10 ms from 0 to T, T itself the last.
uint32_t MomentFrameCount(double time);

// Leaves the frame of time T in the device's back buffer (not presented).
// Only the water carries state from frame to frame, so the frames before T
// advance its phase and nothing else; the picture is the one that drawing
// every frame would leave.
HRESULT RenderMoment(gfx::Device& device, uint32_t width, uint32_t height,
                     const MomentOptions& options);

}  // namespace app
