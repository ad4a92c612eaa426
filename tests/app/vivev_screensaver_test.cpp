// The application on the shell: its construction, device acceptance, the
// panorama halves, the scene built, drawn and rebuilt on every unit.
#include "app/vivev_screensaver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "assets/asset_table.h"
#include "assets/resource_store.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/paths.h"
#include "scene/scene.h"
#include "tests/fakes/fake_os.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/installed_asset_source.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace {

using scene::ViewKind;

// Records the sound the player makes: buffers and their Play calls.
class SurfRecorder : public audio::SoundSystem {
 public:
  struct Buffer : audio::SoundBuffer {
    explicit Buffer(SurfRecorder* o) : owner(o) {}
    // Gives out one region of the requested size and an empty second one, so the writer sees no
    // wrap-around. The memory belongs to data, and a later Lock may move it.
    HRESULT Lock(uint32_t, uint32_t bytes, void** p1, uint32_t* b1, void** p2, uint32_t* b2,
                 uint32_t) override {
      data.resize(bytes);
      *p1 = data.data();
      *b1 = bytes;
      if (p2) *p2 = nullptr;
      if (b2) *b2 = 0;
      return S_OK;
    }
    HRESULT Unlock(void*, uint32_t, void*, uint32_t) override { return S_OK; }
    HRESULT Play(uint32_t, uint32_t, uint32_t flags) override {
      owner->plays.push_back(flags);
      return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT SetVolume(int32_t) override { return S_OK; }
    HRESULT SetPan(int32_t) override { return S_OK; }
    SurfRecorder* owner;
    std::vector<uint8_t> data;
  };
  struct Device : audio::SoundDevice {
    explicit Device(SurfRecorder* o) : owner(o) {}
    HRESULT SetCooperativeLevel(gfx::WindowHandle, uint32_t) override { return S_OK; }
    HRESULT CreateSoundBuffer(const audio::BufferDesc&, audio::SoundBuffer** out) override {
      // Counts creations over the recorder's whole life. Released buffers are not subtracted, so a
      // rebuild of the surf shows as 2.
      ++owner->buffers;
      *out = new Buffer(owner);
      return S_OK;
    }
    SurfRecorder* owner;
  };
  HRESULT DirectSoundCreate(audio::SoundDevice** out) override {
    *out = new Device(this);
    return S_OK;
  }
  int buffers = 0;
  std::vector<uint32_t> plays;
};

// The application with its view kind recorded at every scene build.
class RecordingApp : public app::CVivevScreensaver {
 public:
  using CVivevScreensaver::CVivevScreensaver;
  HRESULT OnDeviceReset() override {
    views.push_back(CurrentViewKind());
    return CVivevScreensaver::OnDeviceReset();
  }
  std::vector<ViewKind> views;
  using CVivevScreensaver::AppTime;
};

class App : public ::testing::Test {
 protected:
  void SetUp() override { os.graphics = &graphics; }
  // Startup in the mode of line; the loop then runs frames frames.
  void Start(const char* line, int monitors = 1) {
    fakes::AddMonitors(os, graphics, monitors);
    platform.run = shell::ParseCommandLine(line);
    saver = std::make_unique<RecordingApp>(platform);
    ASSERT_EQ(saver->Startup(), S_OK);
  }
  void Frames(int frames) {
    saver->endAfterFrames = uint32_t(frames);
    // Allows five sleeps beyond one per frame, counted from those already made: with none so far,
    // four frames give a limit of 9.
    os.sleepLimit = os.sleeps + frames + 5;
    EXPECT_EQ(saver->Execute(), 0);
  }
  int Count(fakes::ScriptedDevice* d, const char* name) {
    auto names = d->CallNames();
    return int(std::count(names.begin(), names.end(), name));
  }

  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::FakeRegistry registry;
  SurfRecorder surf;
  shell::Platform platform{&os, &registry, &surf, 0};
  // Declared last so that it is destroyed first, while the fakes and the platform it works on
  // still exist.
  std::unique_ptr<RecordingApp> saver;
};

TEST_F(App, ConstructionSetsTheTitleKeyDefaultsAndDepthBuffer) {
  Start("marevia /t");
  EXPECT_STREQ(saver->WindowTitle(), "Marevia 3D Screensaver");
  EXPECT_EQ(os.windows[0].title, "Marevia 3D Screensaver");
  const auto& rows = saver->Settings().rows;
  EXPECT_STREQ(rows[0].valueName, "Caustic Lighting");
  EXPECT_EQ(rows[0].number, 3);
  EXPECT_EQ(rows[0].control, 1020);
  EXPECT_STREQ(rows[1].valueName, "Dorodur Speed");
  EXPECT_EQ(rows[1].number, 5);
  EXPECT_EQ(rows[1].control, 1018);
  EXPECT_STREQ(rows[2].valueName, "URL1");
  EXPECT_EQ(rows[2].kind, int32_t(settings::SettingKind::ReadOnlyText));
  EXPECT_EQ(os.commonControlsInitialised, 1);
  Frames(1);
  ASSERT_EQ(graphics.creations.size(), 1u);
  EXPECT_TRUE(graphics.creations[0].params.EnableAutoDepthStencil);
  EXPECT_EQ(graphics.creations[0].params.AutoDepthStencilFormat, gfx::Format::D16);
}

TEST_F(App, DevicesNeedVertexShadersUnlessVerticesAreProcessedInSoftware) {
  using namespace gfx::Behaviour;
  struct Case {
    uint32_t behaviour, vsVersion;
    HRESULT want;
  };
  // Software vertex processing is accepted whatever the shader version; the hardware and mixed
  // modes need 1.0 or later. 0xFFFE0001 is not zero and is refused all the same, so the check has
  // to compare versions and not just test for presence.
  const Case cases[] = {
      {SOFTWARE_VERTEXPROCESSING, 0, S_OK},
      {HARDWARE_VERTEXPROCESSING, 0, E_FAIL},
      {HARDWARE_VERTEXPROCESSING | PUREDEVICE, 0xFFFE0001, E_FAIL},
      {HARDWARE_VERTEXPROCESSING, gfx::VS_VERSION_1_0, S_OK},
      {MIXED_VERTEXPROCESSING, 0, E_FAIL},
      {MIXED_VERTEXPROCESSING, gfx::VS_VERSION_1_1, S_OK},
  };
  app::CVivevScreensaver saver(platform);
  for (const Case& c : cases) {
    gfx::Caps caps;
    caps.VertexShaderVersion = c.vsVersion;
    EXPECT_EQ(saver.CheckDeviceCaps(caps, c.behaviour, gfx::Format::X8R8G8B8), c.want)
        << std::hex << c.behaviour << " " << c.vsVersion;
  }
  // Without vertex shaders a hardware adapter is used with software vertex processing.
  fakes::AddMonitors(os, graphics, 1);
  // Strips every device type, so none can offer shaders. The saver must then settle for software
  // vertex processing on this adapter instead of rejecting it.
  for (auto& t : graphics.adapters[0].types) t.caps.VertexShaderVersion = 0;
  platform.run = shell::ParseCommandLine("m /s");
  RecordingApp app(platform);
  app.Startup();
  EXPECT_EQ(app.Adapter(0)->devices[0].modes[0].behaviour, SOFTWARE_VERTEXPROCESSING);
}

// The programs that open one device as the saver does (the snapshot tools,
// the storm, the device tests) get what the test window gets on the same
// adapter: device type, vertex processing, formats and parameters.
TEST_F(App, AWindowedDeviceOpenedWithTheSaversRulesIsTheTestWindowsDevice) {
  using namespace gfx::Behaviour;
  using gfx::Format;
  struct Case {
    const char* name;
    std::function<void(fakes::ScriptedAdapter&)> adapter;
    gfx::DeviceType type;
    uint32_t behaviour;
    Format backBuffer, depth;
  };
  // Each row after the first changes one ability and names the result. Without Caps2 the hardware
  // device cannot draw in a window, so the SW type is chosen, and with it software vertex
  // processing. Erasing the X8R8G8B8 pair moves just the back buffer, to A8R8G8B8. D24X8 is taken
  // when D16 is not offered.
  const Case cases[] = {
      {"standard", [](fakes::ScriptedAdapter&) {}, gfx::DeviceType::HAL,
       HARDWARE_VERTEXPROCESSING, Format::X8R8G8B8, Format::D16},
      {"pure device", [](fakes::ScriptedAdapter& a) {
         a.types[0].caps.DevCaps |= gfx::DevCaps::PUREDEVICE;
       }, gfx::DeviceType::HAL, HARDWARE_VERTEXPROCESSING | PUREDEVICE, Format::X8R8G8B8,
       Format::D16},
      {"no vertex shaders", [](fakes::ScriptedAdapter& a) {
         for (auto& t : a.types) t.caps.VertexShaderVersion = 0;
       }, gfx::DeviceType::HAL, SOFTWARE_VERTEXPROCESSING, Format::X8R8G8B8, Format::D16},
      {"hardware not windowed", [](fakes::ScriptedAdapter& a) { a.types[0].caps.Caps2 = 0; },
       gfx::DeviceType::SW, SOFTWARE_VERTEXPROCESSING, Format::X8R8G8B8, Format::D16},
      {"desktop format refused in a window", [](fakes::ScriptedAdapter& a) {
         for (auto& t : a.types) t.windowedFormats.erase({Format::X8R8G8B8, Format::X8R8G8B8});
       }, gfx::DeviceType::HAL, HARDWARE_VERTEXPROCESSING, Format::A8R8G8B8, Format::D16},
      {"24-bit depth only", [](fakes::ScriptedAdapter& a) { a.depthFormats = {Format::D24X8}; },
       gfx::DeviceType::HAL, HARDWARE_VERTEXPROCESSING, Format::X8R8G8B8, Format::D24X8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fakes::ScriptedGraphics saverGraphics;
    fakes::FakeOs saverOs;
    saverOs.graphics = &saverGraphics;
    fakes::AddMonitors(saverOs, saverGraphics, 1);
    // Applied before Startup so that the saver finds the altered hardware. The tool's fake later
    // gets a copy of this same adapter, which makes the two requests comparable.
    c.adapter(saverGraphics.adapters[0]);
    shell::Platform saverPlatform{&saverOs, &registry, &surf, 0};
    saverPlatform.run = shell::ParseCommandLine("marevia /t");
    {
      // The block ends the app's life before its request is read; the request stays in
      // saverGraphics, which outlives it.
      RecordingApp app(saverPlatform);
      ASSERT_EQ(app.Startup(), S_OK);
      app.endAfterFrames = 1;
      saverOs.sleepLimit = saverOs.sleeps + 6;
      app.Execute();
    }
    ASSERT_EQ(saverGraphics.creations.size(), 1u);
    const fakes::CreateRequest& unit = saverGraphics.creations[0];

    fakes::ScriptedGraphics toolGraphics;
    toolGraphics.adapters.push_back(saverGraphics.adapters[0]);
    shell::WindowedDevice opened;
    ASSERT_EQ(shell::OpenWindowedDevice(toolGraphics, app::SaverDeviceRules(), 0, 0x77, 0, 0, 0,
                                        &opened),
              S_OK);
    ASSERT_EQ(toolGraphics.creations.size(), 1u);
    const fakes::CreateRequest& tool = toolGraphics.creations[0];
    EXPECT_TRUE(opened.device);
    EXPECT_EQ(tool.focus, 0x77u);

    // The saver's request is checked against fixed values first, and the tool's against the
    // saver's after that. Comparing just the two with each other would pass if both went wrong
    // alike.
    EXPECT_EQ(unit.type, c.type);
    EXPECT_EQ(unit.behaviour, c.behaviour);
    EXPECT_EQ(unit.params.BackBufferFormat, c.backBuffer);
    EXPECT_EQ(unit.params.AutoDepthStencilFormat, c.depth);
    EXPECT_EQ(tool.adapter, unit.adapter);
    EXPECT_EQ(tool.type, unit.type);
    EXPECT_EQ(tool.behaviour, unit.behaviour);
    const gfx::PresentParameters &t = tool.params, &u = unit.params;
    EXPECT_EQ(t.BackBufferFormat, u.BackBufferFormat);
    EXPECT_EQ(t.BackBufferCount, u.BackBufferCount);
    EXPECT_EQ(t.Windowed, u.Windowed);
    EXPECT_EQ(t.SwapEffect, u.SwapEffect);
    EXPECT_EQ(t.EnableAutoDepthStencil, u.EnableAutoDepthStencil);
    EXPECT_EQ(t.AutoDepthStencilFormat, u.AutoDepthStencilFormat);
    EXPECT_EQ(t.FullScreen_PresentationInterval, u.FullScreen_PresentationInterval);
    EXPECT_EQ(t.Flags, u.Flags);
  }
  // No device of the adapter can draw in a window: neither opens one.
  fakes::ScriptedGraphics none;
  none.adapters.push_back(fakes::StandardAdapter(1024, 768, 0x100));
  // With Caps2 cleared on every type there is no SW device to fall back to, unlike the table row
  // above, so opening fails with its own error and no device is requested.
  for (auto& t : none.adapters[0].types) t.caps.Caps2 = 0;
  shell::WindowedDevice opened;
  EXPECT_EQ(shell::OpenWindowedDevice(none, app::SaverDeviceRules(), 0, 0x77, 0, 0, 0, &opened),
            shell::SAVERERR_NO_HARDWARE_DEVICE);
  EXPECT_TRUE(none.creations.empty());
  // The list holds one adapter, so index 3 is out of range and gives the general failure code,
  // distinct from the one for unsuitable hardware.
  EXPECT_EQ(shell::OpenWindowedDevice(none, app::SaverDeviceRules(), 3, 0x77, 0, 0, 0, &opened),
            E_FAIL);
}

TEST_F(App, ThePanoramaHalvesFollowTheUnits) {
  struct Case {
    int monitors;
    bool secondOnTheLeft;
    uint32_t allScreensSame;
    std::vector<ViewKind> want;
  };
  const Case cases[] = {
      {1, false, 0, {ViewKind::Center}},
      {2, false, 0, {ViewKind::Left, ViewKind::Right}},
      {2, false, 1, {ViewKind::Right, ViewKind::Left}},
      {2, true, 0, {ViewKind::Left, ViewKind::Right}},  // the one at x = 0 is left
      {3, false, 0, {ViewKind::Center, ViewKind::Center, ViewKind::Center}},
      {3, false, 1, {ViewKind::Center, ViewKind::Center, ViewKind::Center}},
  };
  for (const Case& c : cases) {
    fakes::ScriptedGraphics g;
    fakes::FakeOs o;
    fakes::FakeRegistry r;
    shell::Platform p{&o, &r, nullptr, 0};
    o.graphics = &g;
    fakes::AddMonitors(o, g, c.monitors);
    if (c.secondOnTheLeft) o.monitors[1].rect = {-1024, 0, 0, 768};
    r.PutDword(settings::kRegistryPath, "AllScreensSame", c.allScreensSame);
    p.run = shell::ParseCommandLine("m /s");
    RecordingApp a(p);
    a.Startup();
    a.endAfterFrames = 1;
    a.Execute();
    EXPECT_EQ(a.views, c.want) << c.monitors << " " << c.secondOnTheLeft << " " << c.allScreensSame;
  }
}

// A test window on one monitor, for runs of their own.
// The unit's scene was last drawn at scene time t (within `tolerance`
// seconds): its camera stands where the camera's sway puts it at t.
void ExpectSceneShownAt(app::CVivevScreensaver& a, float t, double tolerance = 0) {
  const scene::Camera& camera = a.Scenes().SceneAt(0).camera;
  scene::Camera expected = camera;
  expected.UpdateCamera(t);
  // The eye moves by at most 1.5 units a second.
  EXPECT_NEAR(camera.eye.x, expected.eye.x, 1.5 * tolerance) << "t = " << t;
  EXPECT_NEAR(camera.eye.z, expected.eye.z, 1.5 * tolerance) << "t = " << t;
}

// A test window on one monitor, for runs of their own.
struct TestWindowRig {
  TestWindowRig() {
    o.graphics = &g;
    fakes::AddMonitors(o, g, 1);
    p.run = shell::ParseCommandLine("m /t");
  }
  fakes::ScriptedGraphics g;
  fakes::FakeOs o;
  fakes::FakeRegistry r;
  // Points at the rig's own members, so a copied rig would still work on the fakes of the
  // original.
  shell::Platform p{&o, &r, nullptr, 0};
};

TEST_F(App, SceneTimeIsAppTimeScaledBySpeed) {
  struct Case {
    int32_t speed;
    float factor;
  };
  for (const Case& c : {Case{4, 1.0f}, Case{1, 0.5f}, Case{9, 1.8333334f}}) {
    TestWindowRig rig;
    fakes::FakeOs& o = rig.o;
    RecordingApp a(rig.p);
    a.Startup();
    a.Settings().rows[1].number = c.speed;
    o.clock.AdvanceMs(1234);
    a.endAfterFrames = 7;
    a.Execute();
    EXPECT_GT(a.AppTime(), 0.0f);
    SCOPED_TRACE(c.speed);
    ExpectSceneShownAt(a, a.AppTime() * c.factor);
  }
}

TEST_F(App, SceneTimeAndSwayFollowASharedSceneFromTheFirstFrameOn) {
  // Another instance started 40 s before this one's timer; this one's first
  // frame comes 3 s after its timer started. Its frames show the shared
  // moment, with the shared sway.
  struct Case {
    int32_t speed;
    float factor;
  };
  for (const Case& c : {Case{4, 1.0f}, Case{9, 1.8333334f}}) {
    TestWindowRig rig;
    fakes::FakeOs& o = rig.o;
    o.clock.AdvanceMs(5000);
    auto shared = [&o] { return 40.0 + double(o.clock.TimeGetTime()) / 1000.0; };
    o.onSleep = [&o](int sleeps) {
      if (sleeps == 1) o.clock.AdvanceMs(3000);
    };
    RecordingApp a(rig.p);
    app::SharedScene record = app::FreshSharedScene("boot", 0, 1234);
    record.swayOffset = 77.5f;
    a.ShareScene(record, shared);
    a.Startup();
    a.Settings().rows[1].number = c.speed;
    a.endAfterFrames = 5;
    a.Execute();
    SCOPED_TRACE(c.speed);
    ExpectSceneShownAt(a, float(shared()) * c.factor, 1e-3);
    EXPECT_LT(a.AppTime(), 4.0f);  // the shell's own clock is left as it is
    EXPECT_EQ(scene::SwayOffset(), 77.5f);
  }
  scene::SetBuildSeedSource(nullptr);
  scene::ResetSwayOffset();
}

TEST_F(App, PacedFramesShowTheirTickAndPresentWhenItIsDue) {
  // On the shared clock each frame shows the moment of a multiple of the
  // agreed stride, never before that moment is due, with the water of that
  // moment; the instance's own stride goes to the agreement.
  TestWindowRig rig;
  fakes::FakeOs& o = rig.o;
  auto shared = [&o] { return 40.0 + double(o.clock.TimeGetTime()) / 1000.0; };
  RecordingApp a(rig.p);
  a.ShareScene(app::FreshSharedScene("boot", 0, 1234), shared);
  app::CVivevScreensaver::FramePacing pacing;
  std::vector<uint32_t> asked;
  pacing.agreeStride = [&asked](uint32_t own) {
    asked.push_back(own);
    return 7u;  // another instance needs 70 ms a frame
  };
  pacing.wait = [&o](double seconds) { o.clock.AdvanceMs(uint32_t(std::ceil(seconds * 1000))); };
  std::vector<app::CVivevScreensaver::Presented> shown;
  pacing.presented = [&shown](const app::CVivevScreensaver::Presented& p) { shown.push_back(p); };
  a.PaceFrames(pacing);
  a.Startup();
  a.Settings().rows[1].number = 4;  // speed factor 1: scene time is the moment
  a.endAfterFrames = 6;
  a.Execute();
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(asked.size(), 6u);
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_EQ(shown[i].tick % 7, 0) << i;
    EXPECT_GE(shown[i].shown + 1e-9, shown[i].moment) << i;  // not before it is due
    EXPECT_EQ(shown[i].stride, 7u);
    if (i) {
      EXPECT_GT(shown[i].tick, shown[i - 1].tick) << i;
    }
  }
  ExpectSceneShownAt(a, float(shown.back().moment));
  ASSERT_TRUE(render::WaterPhaseMoment());
  EXPECT_DOUBLE_EQ(*render::WaterPhaseMoment(), shown.back().moment);
  a.PaceFrames({});  // back to presenting at once, the water on its frames
  EXPECT_FALSE(render::WaterPhaseMoment());
  scene::SetBuildSeedSource(nullptr);
  scene::ResetSwayOffset();
}

TEST_F(App, AResetRebuildsTheSceneAndRestartsTheSurf) {
  Start("marevia /t");
  // The device asks for a reset from the second sleep and is well again at the third, so exactly
  // one Reset has to follow, with the scene built once more.
  os.onSleep = [&](int n) {
    if (n == 2) graphics.devices[0]->cooperativeLevel = D3DERR_DEVICENOTRESET;
    if (n == 3) graphics.devices[0]->cooperativeLevel = S_OK;
  };
  Frames(4);
  fakes::ScriptedDevice* d = graphics.devices[0];
  ASSERT_EQ(d->resets, 1);
  EXPECT_EQ(saver->views.size(), 2u);  // built at creation and after the reset
  // The rebuild made new buffers after the Reset call.
  const auto names = d->CallNames();
  // Searching from Reset onwards matters: the first build created vertex buffers too, and those
  // would satisfy a search of the whole list.
  const auto reset = std::find(names.begin(), names.end(), "Reset");
  ASSERT_NE(reset, names.end());
  EXPECT_NE(std::find(reset, names.end(), "CreateVertexBuffer"), names.end());
  EXPECT_EQ(Count(d, "Present"), 4);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  // A silent player is a fault here, not a reason to skip: the surf restarts.
  ASSERT_TRUE(saver->SoundPlayer().Ready()) << "the ambient player never became ready";
  EXPECT_EQ(surf.buffers, 2);
  EXPECT_EQ(surf.plays.size(), 2u);
}

TEST_F(App, ARefusedPasswordBuildsTheSceneFromTheNewDevicesTexturesOnly) {
  fakes::AddMonitors(os, graphics, 1);
  platform.run = shell::ParseCommandLine("m /s");
  os.win9x = true;
  registry.PutDword("Control Panel\\Desktop", "ScreenSaveUsePassword", 1);
  os.passwordAnswers = {false};
  saver = std::make_unique<RecordingApp>(platform);
  saver->Startup();
  os.onSleep = [&](int n) {
    // The key press brings up the password question, which the answer queued above refuses. The
    // saver then carries on with a second device instead of ending.
    if (n == 2) os.Post(1000, os::WM::KEYDOWN, 'A');
  };
  Frames(4);
  ASSERT_EQ(graphics.devices.size(), 2u);
  fakes::ScriptedDevice* before = graphics.devices[0];
  fakes::ScriptedDevice* after = graphics.devices[1];
  // Nothing of the first device lives on in the rebuilt scene, its light
  // shafts' texture included; the second device drew with its own.
  before->ReleaseBindings();
  EXPECT_EQ(before->LiveObjects(), 0) << "textures of the released device are still held";
  EXPECT_GT(Count(after, "DrawIndexedPrimitive") + Count(after, "DrawPrimitive"), 0);
  EXPECT_GT(after->LiveByKind()["Texture"], 0);
}

// The program's own assets, with the ids the saver asked for.
class AskedAssets : public fakes::InstalledAssetSource {
 public:
  // Passes the request on to the embedded store and files the id by the outcome. The ids go into
  // sets, so asking twice for one id counts once.
  assets::AssetBytes Find(uint16_t id) override {
    assets::AssetBytes bytes = assets::EmbeddedAssetSource().Find(id);
    (bytes ? found : missing).insert(id);
    return bytes;
  }
  std::set<uint16_t> found, missing;
};

TEST_F(App, TheSaverAsksForEveryAssetOfTheTableAndFindsEach) {
  // Scene, renderer and sound together use the whole table: an id asked for
  // that the table lacks never reaches the store, and leaves one here unasked.
  AskedAssets asked;
  Start("marevia /t");
  Frames(1);
  ASSERT_TRUE(saver->SoundPlayer().Ready()) << "the surf was never asked for";
  for (const assets::AssetRun& run : assets::kAssetTable)
    for (uint16_t i = 0; i < run.count; ++i) {
      const uint16_t id = uint16_t(run.first + i);
      EXPECT_EQ(asked.found.count(id), 1u) << run.name << " (" << id << ") was never found";
    }
  // The message is evaluated on failure alone, so begin() of an empty set is not dereferenced when
  // the check passes.
  EXPECT_TRUE(asked.missing.empty()) << *asked.missing.begin() << " is in the table but not in the store";
  // The local source, asked, would be destroyed before the fixture's saver. Ending the saver here
  // keeps its asset source in place to the last.
  saver.reset();
}

TEST_F(App, LostDevicesEmptyTheDrawListsAndAFailedBeginSceneDrawsNothing) {
  Start("marevia /t");
  os.onSleep = [&](int n) {
    if (n == 1) graphics.devices[0]->beginSceneResult = E_FAIL;
  };
  Frames(1);
  fakes::ScriptedDevice* d = graphics.devices[0];
  const auto names = d->CallNames();
  const auto begin = std::find(names.begin(), names.end(), "BeginScene");
  ASSERT_NE(begin, names.end());
  EXPECT_EQ(std::find(begin, names.end(), "DrawIndexedPrimitive"), names.end());
  // EndScene belongs to a BeginScene that succeeded, so a refused one must skip it along with the
  // drawing.
  EXPECT_EQ(std::find(begin, names.end(), "EndScene"), names.end());
  // The run is over but the saver still owns its scenes, so the lists can be read here. They must
  // not keep entries from a device that is gone.
  scene::Scene& s = saver->Scenes().SceneAt(0);
  EXPECT_TRUE(s.StaticList.empty());
  EXPECT_TRUE(s.ShaftList.empty());
}

}  // namespace
