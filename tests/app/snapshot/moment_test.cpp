// The moment renderer skips the pictures of the frames before T but must
// leave the picture that drawing every frame leaves: the same draws, the
// same constants and the same water surface in the vertex buffer.
#include "app/moment.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "core/clock.h"
#include "tests/fakes/recording_device.h"

namespace {

// Renders the same moment twice, once with RenderMoment and once by stepping through the frames
// here, and compares the recorded draws one by one. Further tests drive RenderMoment through its
// progress callback, which can let it finish, stop it or throw, and check what remains of draws,
// device objects and run state. The reference path must use the same seed, clock steps and options
// as RenderMoment, or the comparison means nothing.
uint32_t g_seed = 1;
// The run state takes the address of a plain function, which cannot capture the options, so the
// seed travels through the global.
uint32_t Seed() { return g_seed; }

// Every frame updated in full, as the saver runs; the last one drawn.
void RenderEveryFrame(gfx::Device& device, const app::MomentOptions& o) {
  // Declared before the scope that installs its address, so it is destroyed only after the
  // previous clock is back.
  core::VirtualClock clock;
  g_seed = o.seed;
  app::RunState run = app::FreshRunState();
  run.clock = &clock;
  run.buildSeed = &Seed;
  const app::RunStateScope scope(run);
  {
    // The inner block destroys the units while this run's clock and seed are still installed.
    auto units = std::make_unique<app::SceneUnits>();
    units->OnUnitSelected(0);
    gfx::SurfaceDesc bb;
    bb.Width = 320;
    bb.Height = 240;
    ASSERT_EQ(units->OnDeviceReset(&device, bb, o.brightness, o.speed, o.view), S_OK);
    const uint32_t frames = app::MomentFrameCount(o.time);
    const float speed = app::SpeedFactor(o.speed);
    for (uint32_t f = 0; f < frames; ++f) {
      // The first frame sees the clock at zero and frame f sees it at f times 10 ms, so frame 3
      // runs at 30 ms with scene time 0.03 times the speed factor.
      if (f > 0) clock.AdvanceMs(10);
      if (f + 1 < frames) {
        scene::Scene* s = units->CurrentScene();
        s->UpdateScene(s->FrameAt(&device, float(f) * 0.01f * speed));
      } else {
        // Takes the time without the speed factor, unlike the updates above; the units were given
        // the speed setting at OnDeviceReset.
        units->DrawFrame(&device, float(o.time));
      }
    }
    units->OnDeviceLost(&device);
  }
}

TEST(Moment, SkippingThePicturesBeforeTLeavesTheSameFrame) {
  struct Case {
    double time;
    scene::ViewKind view;
    int speed;
  };
  const Case cases[] = {{0, scene::ViewKind::Center, 5},
                        {0.01, scene::ViewKind::Center, 5},
                        {2.5, scene::ViewKind::Left, 9},
                        {7.37, scene::ViewKind::Right, 1}};
  for (const Case& c : cases) {
    app::MomentOptions o;
    o.time = c.time;
    o.seed = 77;
    o.view = c.view;
    o.speed = c.speed;
    fakes::RecordingDevice fast(320, 240), full(320, 240);
    // Hashing is switched on before rendering, since the records are made as the draws happen.
    fast.SetHashStreams(true);
    full.SetHashStreams(true);
    ASSERT_EQ(app::RenderMoment(fast, 320, 240, o), S_OK);
    RenderEveryFrame(full, o);
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(fast.Draws().size(), full.Draws().size()) << c.time;
    ASSERT_FALSE(fast.Draws().empty());
    for (size_t i = 0; i < fast.Draws().size(); ++i) {
      const fakes::DrawRecord& a = fast.Draws()[i];
      const fakes::DrawRecord& b = full.Draws()[i];
      EXPECT_EQ(a.shader, b.shader) << c.time << " draw " << i;
      EXPECT_EQ(a.streamHashes, b.streamHashes) << c.time << " draw " << i;
      EXPECT_EQ(a.constants, b.constants) << c.time << " draw " << i;
      EXPECT_EQ(a.texture0, b.texture0) << c.time << " draw " << i;
    }
    // Drops what the device itself still holds bound, so that the count shows only objects the
    // renderer failed to release.
    fast.ReleaseBindings();
    EXPECT_EQ(fast.LiveObjects(), 0) << c.time;
  }
}

TEST(Moment, StopsWhenTheProgressCallbackSaysSoAndReportsOtherwise) {
  fakes::RecordingDevice device(64, 48);
  app::MomentOptions o;
  o.time = 3600;
  uint32_t calls = 0, lastDone = 0, total = 0;
  o.progress = [&](uint32_t done, uint32_t frames) {
    ++calls;
    EXPECT_GE(done, lastDone);
    lastDone = done;
    total = frames;
    // True while done is below three times the interval. Exactly three calls then mean that the
    // third report was the first to reach the limit and that none followed the refusal.
    return done < 3 * app::kMomentProgressFrames;
  };
  EXPECT_EQ(app::RenderMoment(device, 64, 48, o), app::kMomentStopped);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(total, app::MomentFrameCount(3600));
  EXPECT_TRUE(device.Draws().empty()) << "stopped before the picture";
  device.ReleaseBindings();
  EXPECT_EQ(device.LiveObjects(), 0);

  calls = 0;
  o.time = 600;
  o.progress = [&](uint32_t done, uint32_t frames) {
    ++calls;
    lastDone = done;
    return true;
  };
  EXPECT_EQ(app::RenderMoment(device, 64, 48, o), S_OK);
  EXPECT_EQ(lastDone, app::MomentFrameCount(600)) << "the last call reports the end";
  EXPECT_GT(calls, 3u);
  EXPECT_FALSE(device.Draws().empty());
}

// The moment runs on a fresh run state of its own and puts back the
// caller's, also when its callback throws: no clock of its frame is left
// installed.
TEST(Moment, PutsBackTheCallersRunStateHoweverItEnds) {
  core::VirtualClock callersClock;
  const app::RunStateScope caller([&](app::RunState& s) {
    s.clock = &callersClock;
    s.randState = 1234;
  });
  const app::RunState before = app::CurrentRunState();
  fakes::RecordingDevice device(64, 48);
  app::MomentOptions o;
  o.time = 1;
  EXPECT_EQ(app::RenderMoment(device, 64, 48, o), S_OK);
  EXPECT_EQ(app::CurrentRunState(), before);

  o.time = 600;
  // The return type is spelled out because a body that only throws would deduce void, which does
  // not convert to the callback's bool.
  o.progress = [&](uint32_t, uint32_t) -> bool {
    EXPECT_NE(&core::Clock(), &callersClock);
    throw std::runtime_error("stopped from outside");
  };
  EXPECT_THROW(app::RenderMoment(device, 64, 48, o), std::runtime_error);
  EXPECT_EQ(app::CurrentRunState(), before);
  EXPECT_EQ(&core::Clock(), &callersClock);
  device.ReleaseBindings();
  EXPECT_EQ(device.LiveObjects(), 0);
}

}  // namespace
