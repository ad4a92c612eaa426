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
    // The message is posted during the sleep before frame 3, and that frame is still drawn before
    // the loop ends, hence the three rounds of frame hooks below.
    if (n == 3) os.Post(1000, os::WM::DESTROY);
  };
  // The limit of 100 sleeps is only a backstop; DESTROY ends the run long before it.
  EXPECT_EQ(RunFor(100), 0);
  std::vector<std::string> want = {
      "LoadSettings", "PrepareScene", "OnUnitSelected(0)", "OnDeviceCreated", "OnDeviceReset"};
  for (int f = 0; f < 3; ++f)
    for (const char* h : {"AdvanceFrame", "OnUnitSelected(0)", "DrawFrame"}) want.push_back(h);
  // The unit is selected once more so that its device hooks act on it, and the scene goes last,
  // after the device.
  for (const char* h : {"OnUnitSelected(0)", "OnDeviceLost", "OnDeviceDestroyed", "ReleaseScene"})
    want.push_back(h);
  EXPECT_EQ(saver->hooks, want);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  EXPECT_EQ(saver->UnitCount(), 0u);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SaverTest, FullScreenOnTwoMonitorsStartsEveryUnitThenEndsOnAKey) {
  Configure("m.scr /s", 2);
  Make();
  os.onSleep = [&](int n) {
    // The key goes to 1001, the second monitor's window: input on any one window ends the whole
    // saver.
    if (n == 1) os.Post(1001, os::WM::KEYDOWN, 'A');
  };
  RunFor(10);
  // Unit 0 is created and reset completely before unit 1 is selected. The end takes the units in
  // the same ascending order, and the scene is prepared and released once for both.
  const std::vector<std::string> want = {
      "LoadSettings",      "PrepareScene",      "OnUnitSelected(0)", "OnDeviceCreated",
      "OnDeviceReset",     "OnUnitSelected(1)", "OnDeviceCreated",   "OnDeviceReset",
      "AdvanceFrame",      "OnUnitSelected(0)", "DrawFrame",         "OnUnitSelected(1)",
      "DrawFrame",         "OnUnitSelected(0)", "OnDeviceLost",      "OnDeviceDestroyed",
      "OnUnitSelected(1)", "OnDeviceLost",      "OnDeviceDestroyed", "ReleaseScene"};
  EXPECT_EQ(saver->hooks, want);
  EXPECT_EQ(os.priorityLowered, 1);
  const std::vector<std::string> running = {"ScreenSaverRunning(1)", "ScreenSaverRunning(0)"};
  std::vector<std::string> got;
  // The event list also holds other calls, so only the running flag is picked out. It must be set
  // once and cleared once.
  for (const auto& e : os.events)
    if (e.rfind("ScreenSaverRunning", 0) == 0) got.push_back(e);
  EXPECT_EQ(got, running);
  // One reference is the fake's own; the shell's would make it 2, as the configuration test below
  // sees between Startup and Execute.
  EXPECT_EQ(graphics.RefCount(), 1u);  // Direct3D released
}

TEST_F(SaverTest, ConfigModeEnumeratesButOpensNothing) {
  Configure("m.scr /c:5678", 2);
  struct Configuring : TestSaver {
    using TestSaver::TestSaver;
    void ShowConfiguration() override { hooks.push_back("ShowConfiguration"); }
  } s(platform);
  ASSERT_EQ(s.Startup(), S_OK);
  EXPECT_EQ(s.Mode(), shell::SaverMode::Config);
  EXPECT_EQ(s.ParentWindow(), 5678u);
  EXPECT_EQ(s.AdapterCount(), 2u);
  EXPECT_TRUE(os.windows.empty());
  EXPECT_EQ(graphics.RefCount(), 2u);  // the shell holds Direct3D
  EXPECT_EQ(s.Execute(), 0);
  // PrepareScene is not among the hooks: configuration needs the settings and the adapter list,
  // but no scene.
  EXPECT_EQ(s.hooks, (std::vector<std::string>{"LoadSettings", "ShowConfiguration"}));
  EXPECT_TRUE(graphics.creations.empty());
  // Execute drops the adapter list on its way out, so an adapter pointer taken before it must not
  // be used afterwards.
  EXPECT_EQ(s.AdapterCount(), 0u);
  EXPECT_EQ(s.Adapter(0), nullptr);
  EXPECT_EQ(graphics.RefCount(), 1u);
}

TEST_F(SaverTest, AFailingPrepareSceneIsShownAndNothingIsCreated) {
  Configure("m.scr /t");
  Make();
  saver->prepareResult = shell::SAVERERR_MEDIA_NOT_FOUND;
  RunFor(5);
  EXPECT_TRUE(graphics.creations.empty());
  EXPECT_EQ(os.sleeps, 0);
  ASSERT_EQ(os.errorMessages.size(), 1u);
  // The fake joins owner window, title and text with bars; 1000 is the saver's window, so the box
  // has an owner although no device was made.
  EXPECT_EQ(os.errorMessages[0], "1000|Screen Saver|Impossibile caricare file richiesti.");
}

TEST_F(SaverTest, StartupStopsAtTheFirstFailureAndRecordsIt) {
  struct Case {
    const char* name;
    bool direct3D;
    bool softwareFails;
    bool usable;
    HRESULT want;
  };
  // The rows follow the order of the start steps: Direct3D, then the software device, then the
  // choice of an adapter.
  const Case cases[] = {
      {"no Direct3D", false, false, true, shell::SAVERERR_NO_DIRECT3D},
      {"software device", true, true, true, shell::SAVERERR_INIT_FAILED},
      {"no usable adapter", true, false, false, shell::SAVERERR_NO_COMPATIBLE_DEVICE},
  };
  for (const Case& c : cases) {
    Rig r;
    r.Configure("m.scr /s");
    if (!c.direct3D) r.os.graphics = nullptr;
    // The saver's rules ask for a depth buffer of at least 16 bits, so an adapter with no depth
    // format cannot qualify.
    if (!c.usable) r.graphics.adapters[0].depthFormats.clear();
    struct Failing : TestSaver {
      using TestSaver::TestSaver;
      bool fail = false;
      HRESULT AddSoftwareDevice() override { return fail ? shell::SAVERERR_INIT_FAILED : S_OK; }
    } s(r.platform);
    s.fail = c.softwareFails;
    // A failed step still returns S_OK. A caller has to look at ErrorMode and ErrorCode to learn
    // of it.
    EXPECT_EQ(s.Startup(), S_OK) << c.name;
    EXPECT_TRUE(s.ErrorMode()) << c.name;
    EXPECT_EQ(s.ErrorCode(), c.want) << c.name;
    EXPECT_TRUE(s.hooks.empty()) << c.name;  // no LoadSettings
    EXPECT_EQ(r.os.windows.size(), 1u) << c.name;  // the window came first
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SaverTest, ATestRunEndsAfterItsFramesEvenInErrorMode) {
  for (bool failing : {false, true}) {
    Rig r;
    r.Configure("m.scr /t");
    // The device creation fails, which puts the saver in error mode with nothing to present.
    if (failing) r.graphics.createResults = {D3DERR_NOTAVAILABLE};
    r.Make();
    r.saver->Startup();
    // No sleep limit is set in this test, so this count has to end the loop. It counts passes of
    // the loop and not presented frames: both runs sleep 4 times, yet the failing one reports no
    // frame.
    r.saver->endAfterFrames = 4;
    std::vector<uint32_t> reported;
    r.saver->onFramePresented = [&](uint32_t n) { reported.push_back(n); };
    r.saver->Execute();
    EXPECT_EQ(r.os.sleeps, 4) << failing;
    EXPECT_EQ(r.saver->ErrorMode(), failing);
    const std::vector<uint32_t> want = failing ? std::vector<uint32_t>() : std::vector<uint32_t>({1, 2, 3, 4});
    EXPECT_EQ(reported, want);
    EXPECT_EQ(r.graphics.LiveDevices(), 0u);
  }
}

}  // namespace
}  // namespace shelltest
