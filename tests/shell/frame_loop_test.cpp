// One frame over every unit: lost and not-reset devices, the two passes,
// the clock, and the status texts.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

std::vector<std::string> FrameHooks(const std::vector<std::string>& hooks) {
  // The hooks from the first AdvanceFrame on.
  auto it = std::find(hooks.begin(), hooks.end(), "AdvanceFrame");
  return {it, hooks.end()};
}

class FrameLoop : public SaverTest {
 protected:
  fakes::ScriptedDevice& Device(int i) { return *graphics.devices[i]; }
  int Presents(int i) {
    auto names = Device(i).CallNames();
    return int(std::count(names.begin(), names.end(), "Present"));
  }
};

// Each unit is selected once a frame, for its draw: the presents need only
// the devices.
TEST_F(FrameLoop, EveryUnitIsDrawnBeforeAnyIsPresented) {
  Configure("m.scr /s", 2);
  Make();
  RunFor(1);
  const std::vector<std::string> want = {
      "AdvanceFrame",      "OnUnitSelected(0)", "DrawFrame",        "OnUnitSelected(1)",
      "DrawFrame",         "OnUnitSelected(0)", "OnDeviceLost",     "OnDeviceDestroyed",
      "OnUnitSelected(1)", "OnDeviceLost",      "OnDeviceDestroyed"};
  EXPECT_EQ(FrameHooks(saver->hooks), want);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  EXPECT_EQ(Presents(0), 1);
  EXPECT_EQ(Presents(1), 1);
}

TEST_F(FrameLoop, ALostDeviceSkipsTheWholeFrame) {
  Configure("m.scr /s", 2);
  Make();
  saver->Startup();
  os.sleepLimit = os.sleeps + 3;
  os.onSleep = [&](int n) {
    // The second monitor is lost in the second frame only.
    if (graphics.devices.size() == 2)
      graphics.devices[1]->cooperativeLevel = n == 2 ? D3DERR_DEVICELOST : S_OK;
  };
  saver->Execute();
  EXPECT_EQ(Presents(0), 2);
  EXPECT_EQ(Presents(1), 2);
  auto frames = FrameHooks(saver->hooks);
  // Frame 2 stops at the lost unit, after drawing the first.
  const std::vector<std::string> second(frames.begin() + 5, frames.begin() + 9);
  EXPECT_EQ(second, (std::vector<std::string>{"AdvanceFrame", "OnUnitSelected(0)", "DrawFrame",
                                              "OnUnitSelected(1)"}));
  EXPECT_EQ(frames[9], "AdvanceFrame");
}

// Both builds learn of shown frames from this hook alone (the first frame
// frees the pictures' prefetch, opens the sound): once per frame whatever
// the number of units, never for a frame a lost device skipped.
TEST_F(FrameLoop, TheFramePresentedHookCountsShownFramesOverAllUnits) {
  Configure("m.scr /s", 2);
  Make();
  saver->Startup();
  std::vector<uint32_t> reported;
  std::vector<int> presentsSeen;
  saver->onFramePresented = [&](uint32_t n) {
    reported.push_back(n);
    presentsSeen.push_back(Presents(0) + Presents(1));
  };
  os.sleepLimit = os.sleeps + 4;
  os.onSleep = [&](int n) {
    if (graphics.devices.size() == 2)
      graphics.devices[1]->cooperativeLevel = n == 2 ? D3DERR_DEVICELOST : S_OK;
  };
  saver->Execute();
  EXPECT_EQ(reported, (std::vector<uint32_t>{1, 2, 3}));
  // Called after every unit of the frame has presented.
  EXPECT_EQ(presentsSeen, (std::vector<int>{2, 4, 6}));
}

TEST_F(FrameLoop, OtherCooperativeFailuresStillDraw) {
  Configure("m.scr /t");
  Make();
  saver->Startup();
  os.sleepLimit = os.sleeps + 1;
  os.onSleep = [&](int) { graphics.devices[0]->cooperativeLevel = E_FAIL; };
  saver->Execute();
  EXPECT_EQ(Presents(0), 1);
  EXPECT_EQ(FrameHooks(saver->hooks)[2], "DrawFrame");
}

TEST_F(FrameLoop, ADeviceThatNeedsAResetIsResetAndRebuilt) {
  Configure("m.scr /t");
  Make();
  saver->Startup();
  os.sleepLimit = os.sleeps + 1;
  os.onSleep = [&](int) { graphics.devices[0]->cooperativeLevel = D3DERR_DEVICENOTRESET; };
  saver->Execute();
  EXPECT_EQ(graphics.devices[0]->resets, 1);
  const std::vector<std::string> want = {"AdvanceFrame", "OnUnitSelected(0)", "OnDeviceLost",
                                         "OnDeviceReset", "DrawFrame"};
  auto frames = FrameHooks(saver->hooks);
  EXPECT_EQ(std::vector<std::string>(frames.begin(), frames.begin() + 5), want);
  EXPECT_FALSE(saver->ErrorMode());
  EXPECT_EQ(saver->Unit(0).objectsReset, false);  // released at the end
}

TEST_F(FrameLoop, AFailedResetEntersErrorModeKeepingTheCodeAndStillDraws) {
  Configure("m.scr /t");
  Make();
  saver->Startup();
  os.sleepLimit = os.sleeps + 2;
  os.onSleep = [&](int) {
    if (graphics.devices.empty()) return;
    graphics.devices[0]->cooperativeLevel = D3DERR_DEVICENOTRESET;
    graphics.devices[0]->resetResult = D3DERR_INVALIDCALL;
  };
  saver->Execute();
  EXPECT_TRUE(saver->ErrorMode());
  EXPECT_EQ(saver->ErrorCode(), 0);  // nothing recorded before: the generic text
  EXPECT_STREQ(saver->ErrorText(), "Si e verificato un problema con questo screen saver.");
  const auto frames = FrameHooks(saver->hooks);
  EXPECT_EQ(frames[3], "DrawFrame");  // no OnDeviceReset: Reset failed
  EXPECT_EQ(std::count(frames.begin(), frames.end(), "OnDeviceReset"), 0);
  EXPECT_EQ(graphics.LiveDevices(), 0u);  // the error step released it
  EXPECT_EQ(Presents(0), 1);
}

TEST_F(FrameLoop, TheClockCountsFromTheStartOfTheLoop) {
  Configure("m.scr /t");
  Make();
  saver->Startup();
  os.clock.AdvanceMs(3000);  // time before the loop does not count
  std::vector<float> app, elapsed;
  saver->hooks.clear();
  os.sleepLimit = os.sleeps + 3;
  os.onSleep = [&](int) {
    if (!app.empty() || saver->AppTime() != 0) {
      app.push_back(saver->AppTime());
      elapsed.push_back(saver->ElapsedTime());
    } else {
      app.push_back(0);
      elapsed.push_back(0);
    }
  };
  saver->Execute();
  // Sampled before each frame: the values of the frame before.
  ASSERT_EQ(app.size(), 3u);
  EXPECT_FLOAT_EQ(app[1], 0.010f);
  EXPECT_FLOAT_EQ(elapsed[1], 0.010f);
  EXPECT_FLOAT_EQ(app[2], 0.020f);
  EXPECT_FLOAT_EQ(elapsed[2], 0.010f);
}

TEST_F(FrameLoop, StatusTexts) {
  EXPECT_EQ(shell::FormatFrameStatus(59.5f, 1024, 768, gfx::Format::X8R8G8B8, true,
                                     gfx::Format::D16),
            "59.50 fps (1024x768x32) (D16)");
  Configure("m.scr /s");
  Make();
  saver->Startup();
  os.clock.AdvanceMs(1000);
  os.sleepLimit = os.sleeps + 150;
  saver->Execute();
  // Once a second: 100 frames of 10 ms since the first report.
  EXPECT_STREQ(saver->Unit(0).frameStatus, "100.00 fps (1024x768x32) (D16)");
  EXPECT_STREQ(saver->Unit(0).deviceStatus, "HAL (hw vp): Scripted 1024x768");
}

// A window reports the size it is drawn at, not the screen mode around it.
TEST_F(FrameLoop, WindowedStatusGivesTheWindowSize) {
  Configure("m.scr /t");
  Make();
  saver->Startup();
  os.clock.AdvanceMs(1000);
  os.sleepLimit = os.sleeps + 150;
  saver->Execute();
  EXPECT_STREQ(saver->Unit(0).frameStatus, "100.00 fps (600x400x32) (D16)");
}

// A monitor that comes or goes while the full-screen saver runs (a Wayland
// output): the old units and windows go, the new table gets a window and a
// unit per monitor, and the scene's clock runs on without a restart.
TEST_F(FrameLoop, AChangedMonitorTableGetsItsWindowsAndUnitsAnew) {
  struct Case {
    int before, after;
  };
  for (const Case c : {Case{1, 2}, Case{2, 1}, Case{2, 3}}) {
    SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.after));
    Rig rig;
    rig.Configure("m.scr /s", c.before);
    rig.Make();
    rig.saver->Startup();
    std::vector<float> app;
    rig.os.sleepLimit = rig.os.sleeps + 6;
    rig.os.onSleep = [&](int n) {
      app.push_back(rig.saver->AppTime());
      if (n != 3) return;
      rig.os.monitors.clear();
      rig.graphics.adapters.clear();
      fakes::AddMonitors(rig.os, rig.graphics, c.after);
      rig.os.monitorChanges = 1;
    };
    rig.saver->Execute();

    // Every window of the old table went, none of the new one.
    std::vector<os::WindowHandle> old;
    for (int i = 0; i < c.before; ++i) old.push_back(1000 + os::WindowHandle(i));
    EXPECT_EQ(rig.os.destroyedWindows, old);
    ASSERT_EQ(rig.os.windows.size(), size_t(c.before + c.after));
    ASSERT_EQ(rig.graphics.devices.size(), size_t(c.before + c.after));
    for (int i = 0; i < c.after; ++i) {
      const fakes::FakeWindow& w = rig.os.windows[size_t(c.before + i)];
      EXPECT_EQ(w.kind, os::WindowKind::Full);
      EXPECT_EQ(w.rect.left, 1024 * i);
      const fakes::CreateRequest& r = rig.graphics.creations[size_t(c.before + i)];
      EXPECT_EQ(r.adapter, uint32_t(i));
      EXPECT_EQ(r.params.hDeviceWindow, reinterpret_cast<void*>(1000 + c.before + i));
      // The new units draw: frames 4 to 6.
      auto names = rig.graphics.devices[size_t(c.before + i)]->CallNames();
      EXPECT_EQ(std::count(names.begin(), names.end(), "Present"), 3);
    }
    // The old devices went before the new ones came, the scene stayed.
    for (int i = 0; i < c.before; ++i) {
      auto names = rig.graphics.devices[size_t(i)]->CallNames();
      EXPECT_EQ(std::count(names.begin(), names.end(), "Present"), 3);
    }
    EXPECT_EQ(std::count(rig.saver->hooks.begin(), rig.saver->hooks.end(), "PrepareScene"), 1);
    EXPECT_EQ(std::count(rig.saver->hooks.begin(), rig.saver->hooks.end(), "ReleaseScene"), 0);
    EXPECT_EQ(rig.graphics.LiveDevices(), 0u);
    EXPECT_FALSE(rig.saver->ErrorMode());
    for (size_t i = 1; i < app.size(); ++i) EXPECT_GT(app[i], app[i - 1]) << "frame " << i;
  }
}

// Every monitor gone: no window and no unit, the loop waits; one that
// comes back is drawn again. A test window has no monitors to follow.
TEST_F(FrameLoop, NoMonitorLeftDrawsNothingUntilOneComes) {
  Configure("m.scr /s", 1);
  Make();
  saver->Startup();
  os.sleepLimit = os.sleeps + 6;
  uint32_t unitsWhileGone = 99;
  os.onSleep = [&](int n) {
    if (n == 2) {
      os.monitors.clear();
      graphics.adapters.clear();
      os.monitorChanges = 1;
    } else if (n == 3) {
      unitsWhileGone = saver->UnitCount();
    } else if (n == 4) {
      fakes::AddMonitors(os, graphics, 1);
      os.monitorChanges = 1;
    }
  };
  saver->Execute();
  EXPECT_EQ(unitsWhileGone, 0u);
  EXPECT_EQ(os.destroyedWindows, (std::vector<os::WindowHandle>{1000}));
  ASSERT_EQ(graphics.devices.size(), 2u);
  EXPECT_EQ(Presents(1), 2);
  EXPECT_EQ(graphics.LiveDevices(), 0u);

  Rig test;
  test.Configure("m.scr /t", 1);
  test.Make();
  test.saver->Startup();
  test.os.sleepLimit = test.os.sleeps + 3;
  test.os.onSleep = [&](int) { test.os.monitorChanges = 1; };
  test.saver->Execute();
  EXPECT_TRUE(test.os.destroyedWindows.empty());
  EXPECT_EQ(test.graphics.devices.size(), 1u);
}

// A window of the new table that cannot be made: taken again when the
// table changed meanwhile, else the error box.
TEST_F(FrameLoop, AFailedWindowOfANewTableIsRetriedOnlyAfterAFurtherChange) {
  for (const bool changedAgain : {true, false}) {
    SCOPED_TRACE(changedAgain ? "changed again" : "no further change");
    Rig rig;
    rig.Configure("m.scr /s", 1);
    rig.Make();
    rig.saver->Startup();
    rig.os.sleepLimit = rig.os.sleeps + 4;
    rig.os.onSleep = [&](int n) {
      if (n != 2) return;
      rig.os.monitors.clear();
      rig.graphics.adapters.clear();
      fakes::AddMonitors(rig.os, rig.graphics, 2);
      rig.os.failWindowCreation = 2;  // the second window of the new table
      rig.os.monitorChanges = changedAgain ? 2 : 1;
    };
    rig.saver->Execute();
    EXPECT_EQ(rig.saver->ErrorMode(), !changedAgain);
    EXPECT_EQ(rig.graphics.devices.size(), changedAgain ? 3u : 1u);
    EXPECT_EQ(rig.graphics.LiveDevices(), 0u);
  }
}

}  // namespace
}  // namespace shelltest
