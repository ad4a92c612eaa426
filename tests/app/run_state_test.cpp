// The run state guard: every process-wide value is set and put back, on
// return and on an exception, and a fresh run keeps only where assets come
// from.
#include "app/run_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "assets/asset_table.h"
#include "assets/picture_prefetch.h"
#include "assets/resource_store.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/scene.h"
#include "shell/saver_timer.h"

namespace {

// Installs a run state whose values are picked to stand out, then compares CurrentRunState and the
// values' own readers while the scope lives and after it ends. Unusual owns the source, prefetch
// and clock whose addresses State() hands out, so each test declares it before the scope that
// installs them. Scopes nest, and an inner one puts back the outer one's values.
uint32_t SeedNine() { return 9; }

class NoAssets : public assets::AssetSource {
 public:
  assets::AssetBytes Find(uint16_t) override { return {}; }
};

// A state in which every value differs from a fresh process's.
struct Unusual {
  NoAssets source;
  assets::PicturePrefetch prefetch{{}, 0};
  core::VirtualClock clock;

  app::RunState State() {
    app::RunState s;
    s.assetSource = &source;
    s.prefetch = &prefetch;
    s.buildSeed = &SeedNine;
    s.swayOffset = 37.0f;
    s.waterSmoothedStep = 0.25f;
    s.clock = &clock;
    s.randState = 0xDEADBEEF;
    s.timer.initialised = true;
    s.timer.stopped = false;
    s.timer.baseTime = 3;
    return s;
  }
};

TEST(RunState, EveryValueIsInstalledAndReadBack) {
  Unusual u;
  const app::RunState before = app::CurrentRunState();
  const app::RunState want = u.State();
  // Were the two states equal, the comparison after the scope would pass even if nothing had been
  // put back.
  ASSERT_NE(want, before);
  {
    const app::RunStateScope scope(want);
    EXPECT_EQ(app::CurrentRunState(), want);
    // Through the values' own readers, as the passes read them.
    EXPECT_EQ(assets::CurrentPicturePrefetch(), &u.prefetch);
    EXPECT_FALSE(assets::LoadAssetResource(assets::id::kSand)) << "the installed source answers";
    EXPECT_EQ(scene::SwayOffset(), 37.0f);
    EXPECT_EQ(render::WaterSmoothedStep(), 0.25f);
    // The time is set after the scope began, so the reading shows that the installed pointer leads
    // to this very clock: 4,000,000 microseconds read as 4000 milliseconds.
    u.clock.SetMicros(4'000'000);
    EXPECT_EQ(core::TimeGetTime(), 4000u);
    EXPECT_EQ(core::CrtRandState(), 0xDEADBEEFu);
  }
  EXPECT_EQ(app::CurrentRunState(), before);
}

TEST(RunState, WhatWasThereComesBackWhenAnExceptionLeavesTheScope) {
  Unusual outer, inner;
  const app::RunStateScope outerScope(outer.State());
  try {
    const app::RunStateScope scope(inner.State());
    // Both calls change values after the inner scope installed them, so putting back has to cover
    // changes made during the run too.
    core::CrtRand();
    scene::SetSwayOffset(99);
    throw std::runtime_error("a run that fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(app::CurrentRunState(), outer.State());
  EXPECT_EQ(&core::Clock(), &outer.clock) << "not the clock of the scope that is gone";
}

TEST(RunState, AnEditedScopeChangesOnlyWhatItSays) {
  Unusual u;
  const app::RunStateScope base(u.State());
  core::VirtualClock other;
  {
    // The callback receives the state in force, here u's, so fields it leaves alone keep those
    // values.
    const app::RunStateScope scope([&](app::RunState& s) { s.clock = &other; });
    app::RunState want = u.State();
    want.clock = &other;
    EXPECT_EQ(app::CurrentRunState(), want);
  }
  EXPECT_EQ(app::CurrentRunState(), u.State());
}

TEST(RunState, AFreshRunKeepsOnlyWhereAssetsComeFrom) {
  Unusual u;
  const app::RunStateScope base(u.State());
  app::RunState want;  // a fresh process
  want.assetSource = &u.source;
  want.prefetch = &u.prefetch;
  EXPECT_EQ(app::FreshRunState(), want);
  const app::RunStateScope fresh(app::FreshRunState());
  // The base scope installed an offset of 37, so this holds only if the fresh state cleared it.
  EXPECT_FALSE(scene::SwayOffsetDrawn());
  EXPECT_EQ(scene::BuildSeedSource(), nullptr) << "the calendar clock again";
  EXPECT_EQ(shell::CurrentSaverTimerState(), shell::SaverTimerState{});
}

}  // namespace
