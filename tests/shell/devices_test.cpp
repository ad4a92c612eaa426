// Devices per rendering target: full-screen units per monitor with the mode
// step-down and the remembered mode, the windowed unit, leave-black monitors.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

using gfx::Format;

const std::string kScreen1 = std::string(kKey) + "\\Screen 1";
const std::string kScreen2 = std::string(kKey) + "\\Screen 2";

// Full screen under Wine/Xvfb: only the desktop size in 32 bits fails here.
HRESULT OnlySixteenBits(const fakes::CreateRequest& r) {
  return r.params.BackBufferFormat == Format::X8R8G8B8 ? D3DERR_NOTAVAILABLE : S_OK;
}

class Devices : public SaverTest {
 protected:
  // Startup and the loop, ended after frames sleeps.
  void RunFull(int monitors, int frames = 2) {
    Configure("m.scr /s", monitors);
    if (!saver) Make();
    RunFor(frames);
  }
};

TEST_F(Devices, FullScreenUnitsPresentOnTheirMonitorsWindows) {
  RunFull(2);
  ASSERT_EQ(graphics.creations.size(), 2u);
  ASSERT_EQ(os.windows.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const fakes::CreateRequest& c = graphics.creations[i];
    EXPECT_EQ(c.adapter, uint32_t(i));
    EXPECT_EQ(c.type, gfx::DeviceType::HAL);
    EXPECT_EQ(c.focus, 1000u);  // the main window, for both
    EXPECT_EQ(c.behaviour, gfx::Behaviour::HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(c.params.hDeviceWindow, reinterpret_cast<void*>(1000 + i));
    EXPECT_EQ(c.params.BackBufferWidth, 1024u);
    EXPECT_EQ(c.params.BackBufferHeight, 768u);
    EXPECT_EQ(c.params.BackBufferFormat, Format::X8R8G8B8);
    EXPECT_EQ(c.params.BackBufferCount, 1u);
    EXPECT_EQ(c.params.SwapEffect, gfx::SWAPEFFECT_DISCARD);
    EXPECT_FALSE(c.params.Windowed);
    EXPECT_TRUE(c.params.EnableAutoDepthStencil);
    EXPECT_EQ(c.params.AutoDepthStencilFormat, Format::D16);
    EXPECT_EQ(c.params.FullScreen_PresentationInterval, gfx::PRESENT_INTERVAL_ONE);
    EXPECT_EQ(os.windows[i].kind, os::WindowKind::Full);
    EXPECT_EQ(os.windows[i].parent, i == 0 ? 0u : 1000u);  // owned by the first
  }
  EXPECT_EQ(os.events.front(), "Direct3DCreate8(220)");
  EXPECT_NE(std::find(os.events.begin(), os.events.end(), "ScreenSaverRunning(1)"), os.events.end());
  EXPECT_EQ(saver->RenderTotal().right, 2048);
  EXPECT_STREQ(saver->Unit(0).deviceStatus, "HAL (hw vp): Scripted 1024x768");
  EXPECT_FALSE(saver->ErrorMode());
}

TEST_F(Devices, TheWindowedUnitFollowsTheClientArea) {
  Configure("m.scr /t");
  RunFor(2);
  ASSERT_EQ(graphics.creations.size(), 1u);
  const fakes::CreateRequest& c = graphics.creations[0];
  EXPECT_EQ(c.params.BackBufferWidth, 0u);
  EXPECT_EQ(c.params.BackBufferHeight, 0u);
  EXPECT_TRUE(c.params.Windowed);
  EXPECT_EQ(c.params.BackBufferFormat, Format::X8R8G8B8);  // the desktop's
  EXPECT_EQ(c.params.SwapEffect, gfx::SWAPEFFECT_COPY_VSYNC);
  EXPECT_EQ(c.params.FullScreen_PresentationInterval, gfx::PRESENT_INTERVAL_DEFAULT);
  EXPECT_EQ(c.params.hDeviceWindow, reinterpret_cast<void*>(1000));
  EXPECT_EQ(os.windows[0].kind, os::WindowKind::Test);
  EXPECT_EQ(saver->RenderTotal().right, 600);
  EXPECT_EQ(saver->RenderTotal().bottom, 400);
}

TEST_F(Devices, WindowedFormatFallsBackInOrder) {
  Configure("m.scr /t");
  // The desktop format cannot back a window; A8R8G8B8 has no depth buffer.
  for (auto& t : graphics.adapters[0].types)
    t.windowedFormats = {{Format::X8R8G8B8, Format::A8R8G8B8}, {Format::X8R8G8B8, Format::R5G6B5}};
  graphics.adapters[0].targetsWithoutDepth = {Format::A8R8G8B8};
  // The desktop format itself passes full screen (canDoWindowed comes from it).
  RunFor(1);
  ASSERT_EQ(graphics.creations.size(), 1u);
  EXPECT_EQ(graphics.creations[0].params.BackBufferFormat, Format::R5G6B5);
  EXPECT_FALSE(saver->ErrorMode());
}

TEST_F(Devices, WindowedDeviceFailuresGiveTheModesTexts) {
  struct Case {
    const char* line;
    HRESULT want;
  };
  for (const Case& c : {Case{"m.scr /p 77", shell::SAVERERR_NO_PREVIEW},
                        Case{"m.scr /t", shell::SAVERERR_CREATE_DEVICE}}) {
    graphics.adapters.clear();
    os.monitors.clear();
    saver.reset();
    graphics.createResults = {D3DERR_NOTAVAILABLE};
    Configure(c.line);
    RunFor(1);
    EXPECT_TRUE(saver->ErrorMode());
    EXPECT_EQ(saver->ErrorCode(), c.want) << c.line;
  }
}

TEST_F(Devices, AFailedModeStepsDownAndIsRememberedForTheNextRun) {
  graphics.createRule = OnlySixteenBits;
  RunFull(1);
  ASSERT_EQ(graphics.creations.size(), 2u);
  EXPECT_EQ(graphics.creations[1].params.BackBufferFormat, Format::R5G6B5);
  EXPECT_EQ(graphics.creations[1].params.BackBufferWidth, 1024u);
  EXPECT_FALSE(saver->ErrorMode());
  EXPECT_EQ(registry.Dword(kScreen1, "Width"), 1024u);
  EXPECT_EQ(registry.Dword(kScreen1, "Height"), 768u);
  EXPECT_EQ(registry.Dword(kScreen1, "Format"), uint32_t(Format::R5G6B5));
  const auto id = registry.Bytes(kScreen1, "Adapter ID");
  ASSERT_EQ(id.size(), 16u);
  EXPECT_EQ(0, std::memcmp(id.data(), graphics.adapters[0].identifier.DeviceIdentifier, 16));

  // The next run starts with the remembered mode, though the user chose none.
  graphics.creations.clear();
  saver.reset();
  os.windows.clear();
  Make();
  RunFor(1);
  ASSERT_EQ(graphics.creations.size(), 1u);
  EXPECT_EQ(graphics.creations[0].params.BackBufferFormat, Format::R5G6B5);
}

TEST_F(Devices, NothingIsWrittenWhenTheFirstModeWorks) {
  RunFull(2);
  EXPECT_EQ(graphics.creations.size(), 2u);
  EXPECT_TRUE(registry.WriteCount() == 0);
}

TEST_F(Devices, AModeRefusedByTheApplicationStepsDownToo) {
  Configure("m.scr /s");
  Make();
  int checks = 0;
  saver->checkMode = [&](gfx::Device*) { return ++checks == 1 ? E_FAIL : S_OK; };
  RunFor(1);
  ASSERT_EQ(graphics.devices.size(), 2u);
  EXPECT_TRUE(graphics.Released(graphics.devices[0]));  // the refused device
  EXPECT_EQ(registry.Dword(kScreen1, "Format"), uint32_t(Format::R5G6B5));
}

TEST_F(Devices, AnUnopenableKeyWritesNothingAndTheUnitStillWorks) {
  graphics.createRule = OnlySixteenBits;
  registry.failingPaths = {kScreen1};
  RunFull(1);
  EXPECT_FALSE(saver->ErrorMode());
  EXPECT_EQ(graphics.creations.size(), 2u);
  EXPECT_FALSE(registry.HasValue(kScreen1, "Width"));
}

TEST_F(Devices, AMonitorWithoutAnyWorkingModeIsDroppedTheOthersRun) {
  graphics.createRule = [](const fakes::CreateRequest& r) {
    return r.adapter == 0 ? D3DERR_NOTAVAILABLE : S_OK;
  };
  Configure("m.scr /s", 2);
  Make();
  os.sleepLimit = os.sleeps + 2;
  saver->Startup();
  // Watch the first frame: one unit, on the second monitor.
  uint32_t unitsSeen = 0;
  os.onSleep = [&](int) { unitsSeen = std::max(unitsSeen, saver->UnitCount()); };
  saver->Execute();
  EXPECT_EQ(unitsSeen, 1u);
  EXPECT_TRUE(saver->ErrorMode());
  EXPECT_EQ(saver->ErrorCode(), shell::SAVERERR_CREATE_DEVICE);
  EXPECT_EQ(graphics.creations.back().adapter, 1u);
  // Every mode of adapter 0 was tried: two 640x480, two desktop-sized.
  EXPECT_EQ(graphics.creations.size(), 5u);
}

TEST_F(Devices, LeftBlackMonitorsGetNoUnitAndDoNotCountInTheRenderArea) {
  registry.PutDword(kScreen2, "Leave Black", 1);
  Configure("m.scr /s", 2);
  Make();
  os.sleepLimit = os.sleeps + 1;
  saver->Startup();
  gfx::Rect total{};
  uint32_t units = 0;
  os.onSleep = [&](int) {
    total = saver->RenderTotal();
    units = saver->UnitCount();
  };
  saver->Execute();
  EXPECT_EQ(units, 1u);
  EXPECT_EQ(total.right, 1024);
  // Both windows are still made top-most over their monitors.
  EXPECT_EQ(std::count_if(os.events.begin(), os.events.end(),
                          [](const std::string& e) { return e.rfind("SetWindowPosTopmost", 0) == 0; }),
            2);
}

TEST_F(Devices, DisabledHardwareWithoutSoftwareLeavesTheMonitorBlack) {
  registry.PutDword(kScreen1, "Disable Hardware", 1);
  Configure("m.scr /s", 2);
  graphics.adapters[0].types.resize(1);  // HAL only
  Make();
  RunFor(1);
  ASSERT_EQ(graphics.creations.size(), 1u);
  EXPECT_EQ(graphics.creations[0].adapter, 1u);
  EXPECT_FALSE(saver->ErrorMode());
  EXPECT_FALSE(registry.HasValue(kScreen1, "Leave Black"));  // for this run only
}

TEST_F(Devices, DisabledHardwareUsesTheSoftwareDevice) {
  registry.PutDword(kScreen1, "Disable Hardware", 1);
  RunFull(1);
  ASSERT_EQ(graphics.creations.size(), 1u);
  EXPECT_EQ(graphics.creations[0].type, gfx::DeviceType::SW);
  EXPECT_EQ(graphics.creations[0].behaviour, gfx::Behaviour::SOFTWARE_VERTEXPROCESSING);
  // A software device runs at the lowest mode.
  EXPECT_EQ(graphics.creations[0].params.BackBufferWidth, 640u);
}

TEST_F(Devices, ObjectFailuresPutTheRunIntoErrorModeAndReleaseEverything) {
  Configure("m.scr /s", 2);
  Make();
  saver->createdResult = E_FAIL;
  RunFor(3);
  EXPECT_TRUE(saver->ErrorMode());
  EXPECT_EQ(saver->ErrorCode(), shell::SAVERERR_OBJECTS_FAILED);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  // Created objects never existed: neither lost nor destroyed is called.
  for (const std::string& h : saver->hooks) {
    EXPECT_NE(h, "OnDeviceLost");
    EXPECT_NE(h, "OnDeviceDestroyed");
  }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

TEST_F(SaverTest, InputDeliveredDuringACreationEndsTheSaverCleanly) {
  Configure("m.scr /s", 3);
  int calls = 0;
  graphics.createRule = [&](const fakes::CreateRequest&) {
    if (++calls == 2) os.Send(1000, os::WM::ACTIVATEAPP, 0);  // another program took over
    return S_OK;
  };
  RunFor(20);
  EXPECT_EQ(os.sleeps, 0);  // the quit message came before any frame
  EXPECT_EQ(graphics.creations.size(), 2u);  // the third monitor was not started
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  EXPECT_EQ(saver->UnitCount(), 0u);
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// Destroyed while its units hold their devices (no EndSaver, no Execute),
// the saver gives back each device, then Direct3D, exactly once.
TEST_F(SaverTest, DestroyedMidRunItReleasesEachDeviceAndDirect3DOnce) {
  Configure("m.scr /s", 2);
  Make();
  ASSERT_EQ(saver->Startup(), S_OK);
  ASSERT_EQ(saver->StartRendering(), S_OK);
  ASSERT_EQ(saver->UnitCount(), 2u);
  EXPECT_EQ(graphics.LiveDevices(), 2u);
  EXPECT_EQ(graphics.RefCount(), 2u);
  saver.reset();
  ASSERT_EQ(graphics.devices.size(), 2u);
  for (const fakes::ScriptedDevice* d : graphics.devices) EXPECT_TRUE(graphics.Released(d));
  EXPECT_EQ(graphics.RefCount(), 1u);
}

}  // namespace
}  // namespace shelltest
