// The application on the shell: its construction, device acceptance, the
// panorama halves, the scene built and drawn on every unit.
#include "app/vivev_screensaver.h"

#include <gtest/gtest.h>

#include "tests/fakes/fake_os.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace {

class App : public ::testing::Test {
 protected:
  void Monitors(int n) { fakes::AddMonitors(os, graphics, n); }
  void SetUp() override { os.graphics = &graphics; }

  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::MemoryRegistry registry;
  shell::Platform platform{&os, &registry, nullptr, 0};
};

TEST_F(App, TestWindowDrawsTheSceneAndEnds) {
  Monitors(1);
  os.commandLine = "marevia /t";
  app::CVivevScreensaver saver(platform);
  EXPECT_STREQ(saver.WindowTitle(), "Marevia 3D Screensaver");
  ASSERT_EQ(saver.Startup(), S_OK);
  saver.endAfterFrames = 3;
  EXPECT_EQ(saver.Execute(), 0);
  EXPECT_FALSE(saver.ErrorMode());
  ASSERT_EQ(graphics.devices.size(), 1u);
  const auto names = graphics.devices[0]->CallNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "Present"), 3);
  EXPECT_GT(std::count(names.begin(), names.end(), "DrawIndexedPrimitive"), 10);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
}

}  // namespace
