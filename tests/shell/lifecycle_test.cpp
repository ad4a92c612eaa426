// The start steps, the run of each mode and the end, through the hooks' order.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

using shell::SaverMode;

TEST_F(SaverTest, TestModeRunsFramesAndEnds) {
  Configure("m.scr /t");
  Make();
  os.onSleep = [&](int n) {
    if (n == 3) os.Post(1000, os::WM::DESTROY);
  };
  EXPECT_EQ(Run(100), 0);
  std::vector<std::string> want = {
      "LoadSettings", "PrepareScene", "OnUnitSelected(0)", "OnDeviceCreated", "OnDeviceReset"};
  for (int f = 0; f < 3; ++f)
    for (const char* h : {"AdvanceFrame", "OnUnitSelected(0)", "DrawFrame", "OnUnitSelected(0)"})
      want.push_back(h);
  for (const char* h : {"OnUnitSelected(0)", "OnDeviceLost", "OnDeviceDestroyed", "ReleaseScene"})
    want.push_back(h);
  EXPECT_EQ(saver->hooks, want);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  EXPECT_EQ(saver->UnitCount(), 0u);
}

}  // namespace
}  // namespace shelltest
