// The surf in the running saver, from the stored settings to the sound
// device: which modes get a device, "Mute" as stored, the levels it plays
// at, and a restart from the beginning at every device reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/vivev_screensaver.h"
#include "tests/fakes/fake_os.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/fake_sound.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace {

constexpr const char* kPath = settings::kRegistryPath;

struct SaverRun {
  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::FakeRegistry registry;
  fakes::FakeSound sound;
  shell::Platform platform{&os, &registry, &sound, 0};

  // Starts the saver with the command line and runs a few frames.
  void Saver(const char* line, int frames = 3, bool watchedPreview = false) {
    os.graphics = &graphics;
    fakes::AddMonitors(os, graphics, 1);
    platform.run = shell::ParseCommandLine(line);
    app::CVivevScreensaver saver(platform);
    saver.previewPlaysSound = watchedPreview;
    if (FAILED(saver.Startup())) return;  // a mode that cannot start makes no sound either
    saver.endAfterFrames = uint32_t(frames);
    os.sleepLimit = os.sleeps + frames + 5;
    saver.Execute();
  }
  int Count(const std::string& call) const { return int(std::count(sound.calls.begin(), sound.calls.end(), call)); }
};

TEST(SaverSound, StoredMuteKeepsTheSoundDeviceAway) {
  struct Case {
    const char* line;
    uint32_t mute;
    bool device;
  };
  const Case cases[] = {
      {"m /t", 0, true}, {"m /s", 0, true}, {"m /t", 1, false}, {"m /s", 1, false},
      {"m /t", 2, false},  // taken as stored: anything but 0 is off
  };
  for (const Case& c : cases) {
    SaverRun run;
    run.registry.PutDword(kPath, "Mute", c.mute);
    run.Saver(c.line);
    EXPECT_EQ(run.Count("DirectSoundCreate()"), c.device ? 1 : 0) << c.line << " " << c.mute;
    EXPECT_EQ(run.Count("Play(0,0,1)") > 0, c.device) << c.line << " " << c.mute;
    EXPECT_EQ(run.sound.liveDevices, 0);
    EXPECT_EQ(run.sound.liveBuffers, 0);
  }
}

// A preview is silent unless the entry point says it is watched as the saver
// itself (xscreensaver's window over a monitor); "Mute" still holds there.
TEST(SaverSound, OnlyAWatchedPreviewPlays) {
  struct Case {
    bool watched;
    uint32_t mute;
    bool device;
  };
  const Case cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}};
  for (const Case& c : cases) {
    SaverRun run;
    run.registry.PutDword(kPath, "Mute", c.mute);
    run.Saver("m /p 77", 3, c.watched);
    EXPECT_EQ(run.Count("DirectSoundCreate()"), c.device ? 1 : 0) << c.watched << " " << c.mute;
    EXPECT_EQ(run.Count("Play(0,0,1)") > 0, c.device) << c.watched << " " << c.mute;
    EXPECT_EQ(run.sound.liveDevices, 0);
  }
}

TEST(SaverSound, PlaysAtTheStoredLevels) {
  struct Case {
    std::vector<std::pair<const char*, uint32_t>> stored;
    const char* volume;
    const char* pan;
  };
  const Case cases[] = {
      {{}, "SetVolume(0)", "SetPan(-100)"},  // a user with no key: full volume, balance 50
      {{{"Dorodur Sound", 101}, {"Sound Balance", 51}}, "SetVolume(0)", "SetPan(0)"},
      {{{"Dorodur Sound", 1}, {"Sound Balance", 1}}, "SetVolume(-3000)", "SetPan(-5000)"},
      {{{"Dorodur Sound", 0}, {"Sound Balance", 200}}, "SetVolume(0)", "SetPan(0)"},
      {{{"Sound Balance", 101}}, "SetVolume(0)", "SetPan(5000)"},
  };
  for (const Case& c : cases) {
    SaverRun run;
    for (auto [name, value] : c.stored) run.registry.PutDword(kPath, name, value);
    run.Saver("m /t");
    auto play = std::find(run.sound.calls.begin(), run.sound.calls.end(), "Play(0,0,1)");
    ASSERT_NE(play, run.sound.calls.end());
    ASSERT_GE(play - run.sound.calls.begin(), 2);
    EXPECT_EQ(*(play - 2), c.volume);
    EXPECT_EQ(*(play - 1), c.pan);
  }
}

TEST(SaverSound, ADeviceResetRestartsTheSurfAtTheStoredLevels) {
  SaverRun run;
  run.registry.PutDword(kPath, "Dorodur Sound", 31);
  run.os.onSleep = [&](int n) {
    if (n == 2) run.graphics.devices[0]->cooperativeLevel = D3DERR_DEVICENOTRESET;
    if (n == 3) run.graphics.devices[0]->cooperativeLevel = S_OK;
  };
  run.Saver("m /t", 5);
  const std::vector<std::string> play = {"CreateSoundBuffer(36,192,187000,1,1,11025,22050,2,16)",
                                         "Lock(0,187000,0)", "Unlock(187000,0)", "SetVolume(-2100)",
                                         "SetPan(-100)", "Play(0,0,1)"};
  std::vector<std::string> want = {"DirectSoundCreate()", "SetCooperativeLevel(1000,1)"};  // the main window
  want.insert(want.end(), play.begin(), play.end());
  want.push_back("ReleaseBuffer()");  // the old loop ends before the new one is made
  want.insert(want.end(), play.begin(), play.end());
  want.insert(want.end(), {"ReleaseBuffer()", "ReleaseDevice()"});
  EXPECT_EQ(run.sound.calls, want);
}

TEST(SaverSound, OtherModesMakeNoSound) {
  for (const char* line : {"m /p 77", "m /c", "m", "m /a"}) {
    SaverRun run;
    run.Saver(line, 1);
    EXPECT_EQ(run.Count("DirectSoundCreate()"), 0) << line;
  }
}

}  // namespace
