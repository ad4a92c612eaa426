// A shell on scripted fakes: one or more monitors with standard adapters, a
// saver whose hooks record the order they are called in, and helpers to run
// a mode for a number of frames.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/d3d_screensaver.h"
#include "tests/fakes/fake_os.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace shelltest {

constexpr const char* kKey = "Software\\Quillon Software\\Screensavers\\Marevia";

// The shell with every hook recording itself and results a test can script.
class TestSaver : public shell::CD3DScreensaver {
 public:
  explicit TestSaver(const shell::Platform& p) : CD3DScreensaver(p) {
    SetRegistryPath(kKey);
    SetDepthRules(16, 0);
  }
  std::vector<std::string> hooks;
  HRESULT createdResult = S_OK, resetResult = S_OK, prepareResult = S_OK;
  std::function<HRESULT(gfx::Device*)> checkMode;
  std::function<HRESULT(const gfx::Caps&, uint32_t, gfx::Format)> checkCaps;

  void LoadSettings() override {
    hooks.push_back("LoadSettings");
    if (os::Registry* registry = SettingsRegistry()) {
      std::unique_ptr<os::RegistryKey> key;
      if (registry->CreateKey(os::RegRoot::CurrentUser, RegistryPath(), &key) == os::REG_OK)
        LoadScreenSettings(*key);
    }
  }
  void OnUnitSelected(uint32_t i) override { hooks.push_back("OnUnitSelected(" + std::to_string(i) + ")"); }
  HRESULT CheckDeviceCaps(const gfx::Caps& c, uint32_t b, gfx::Format f) override {
    return checkCaps ? checkCaps(c, b, f) : S_OK;
  }
  HRESULT CheckDeviceMode(gfx::Device* d) override { return checkMode ? checkMode(d) : S_OK; }
  HRESULT PrepareScene() override { hooks.push_back("PrepareScene"); return prepareResult; }
  HRESULT OnDeviceCreated() override { hooks.push_back("OnDeviceCreated"); return createdResult; }
  HRESULT OnDeviceReset() override { hooks.push_back("OnDeviceReset"); return resetResult; }
  HRESULT AdvanceFrame() override { hooks.push_back("AdvanceFrame"); return S_OK; }
  HRESULT DrawFrame() override { hooks.push_back("DrawFrame"); return S_OK; }
  HRESULT OnDeviceLost() override { hooks.push_back("OnDeviceLost"); return S_OK; }
  HRESULT OnDeviceDestroyed() override { hooks.push_back("OnDeviceDestroyed"); return S_OK; }
  HRESULT ReleaseScene() override { hooks.push_back("ReleaseScene"); return S_OK; }

  // A depth buffer with at least these bits.
  void SetDepthRules(uint32_t depthBits, uint32_t stencilBits) {
    shell::DeviceRules rules;
    rules.useDepthBuffer = true;
    rules.minDepthBits = depthBits;
    rules.minStencilBits = stencilBits;
    SetDeviceRules(rules);
  }

  // The protected view and operations the tests drive one by one.
  using CD3DScreensaver::AppTime;
  using CD3DScreensaver::ElapsedTime;
  using CD3DScreensaver::ErrorText;
  using CD3DScreensaver::ParentWindow;
  using CD3DScreensaver::RenderTotal;
  using CD3DScreensaver::ChooseFullscreenMode;
  using CD3DScreensaver::DiscoverMonitors;
  using CD3DScreensaver::EnumerateAdapters;
  using CD3DScreensaver::PickDepthFormat;
  using CD3DScreensaver::StartRendering;
  using CD3DScreensaver::StepDownMode;
  using CD3DScreensaver::AnimateErrorBox;
  using CD3DScreensaver::RenderAllUnits;
  std::vector<std::string> TakeHooks() {
    auto h = std::move(hooks);
    hooks.clear();
    return h;
  }
};

// The fakes, the platform bundle over them and a saver.
struct Rig {
  void Configure(const std::string& commandLine, int monitors = 1) {
    platform.run = shell::ParseCommandLine(commandLine.c_str());
    os.graphics = &graphics;
    fakes::AddMonitors(os, graphics, monitors);
  }
  TestSaver& Make() {
    saver = std::make_unique<TestSaver>(platform);
    return *saver;
  }
  // Startup, then the loop until the quit message after frames more sleeps.
  int RunFor(int frames) {
    if (!saver) Make();
    EXPECT_EQ(saver->Startup(), S_OK);
    os.sleepLimit = os.sleeps + frames;
    return saver->Execute();
  }

  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::FakeRegistry registry;
  shell::Platform platform{&os, &registry, nullptr, 0};
  std::unique_ptr<TestSaver> saver;  // destroyed first
};

class SaverTest : public ::testing::Test, public Rig {};

}  // namespace shelltest
