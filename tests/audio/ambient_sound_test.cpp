// The surf player against a recording sound seam: the calls DirectSound
// gets, the level mappings, one buffer at a time, and silence for every
// header that does not hold what it says.
#include "audio/ambient_sound_player.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/resource_store.h"
#include "tests/fakes/fake_sound.h"
#include "tests/scene/fixtures.h"

namespace {

constexpr gfx::WindowHandle kWindow = 0x1234;

std::vector<uint8_t> Surf() {
  assets::AssetBytes a = assets::EmbeddedAssetSource().Find(145);
  return std::vector<uint8_t>(a.data, a.data + a.size);
}

std::vector<std::string> Since(const fakes::FakeSound& sound, size_t from) {
  return std::vector<std::string>(sound.calls.begin() + from, sound.calls.end());
}

TEST(AmbientSound, SaverStartsTheSurfWithTheStoredLevels) {
  fakes::FakeSound sound;
  {
    audio::AmbientSoundPlayer player(&sound);
    ASSERT_EQ(player.Init(kWindow, 100, 50), S_OK);
    EXPECT_TRUE(player.Ready());
    player.PlayResource(145, false);
    const std::vector<std::string> want = {
        "DirectSoundCreate()", "SetCooperativeLevel(4660,1)",
        "CreateSoundBuffer(36,192,187000,1,1,11025,22050,2,16)", "Lock(0,187000,0)", "Unlock(187000,0)",
        "SetVolume(0)", "SetPan(0)", "Play(0,0,1)"};
    EXPECT_EQ(sound.calls, want);
    std::vector<uint8_t> surf = Surf();
    EXPECT_EQ(sound.lastContents, std::vector<uint8_t>(surf.begin() + 44, surf.end()));
    EXPECT_EQ(sound.liveBuffers, 1);
  }
  // The player goes with the shell: buffer first, then the device.
  ASSERT_GE(sound.calls.size(), 2u);
  EXPECT_EQ(sound.calls[sound.calls.size() - 2], "ReleaseBuffer()");
  EXPECT_EQ(sound.calls.back(), "ReleaseDevice()");
  EXPECT_EQ(sound.liveDevices, 0);
}

TEST(AmbientSound, LevelsFromTheSettings) {
  struct Case {
    int32_t volume, balance;  // as stored
    const char* setVolume;
    const char* setPan;
  };
  const Case cases[] = {
      {101, 51, "SetVolume(0)", "SetPan(0)"},       {101, 50, "SetVolume(0)", "SetPan(-100)"},
      {1, 1, "SetVolume(-3000)", "SetPan(-5000)"}, {51, 101, "SetVolume(-1500)", "SetPan(5000)"},
      {2, 52, "SetVolume(-2970)", "SetPan(100)"},
  };
  for (const Case& c : cases) {
    fakes::FakeSound sound;
    audio::AmbientSoundPlayer player(&sound);
    player.Init(kWindow, c.volume - 1, c.balance - 1);  // the levels of the stored values
    EXPECT_EQ(player.VolumeLevel(), c.volume - 1);
    EXPECT_EQ(player.PanLevel(), c.balance - 1);
    player.PlayResource(145, true);
    std::vector<std::string> want = {c.setVolume, c.setPan};
    EXPECT_EQ(std::vector<std::string>(sound.calls.end() - 2, sound.calls.end()), want) << c.volume;
    // Levels set later apply at once to the playing buffer.
    size_t mark = sound.calls.size();
    player.SetVolumeLevel(100);
    player.SetPanLevel(0);
    EXPECT_EQ(Since(sound, mark), (std::vector<std::string>{"SetVolume(0)", "SetPan(-5000)"}));
  }
}

TEST(AmbientSound, WithoutInitNothingPlays) {
  fakes::FakeSound sound;
  audio::AmbientSoundPlayer player(&sound);
  player.PlayResource(145, false);
  player.SetSilenced(false);
  player.SetVolumeLevel(40);
  EXPECT_TRUE(sound.calls.empty());
  EXPECT_FALSE(player.Ready());
  EXPECT_EQ(player.VolumeLevel(), 40);  // levels are still kept
}

TEST(AmbientSound, NoSoundSystemOrAFailingOneIsSilence) {
  audio::AmbientSoundPlayer none;
  EXPECT_TRUE(FAILED(none.Init(kWindow, 100, 50)));
  none.PlayResource(145, false);
  EXPECT_FALSE(none.Ready());

  for (int step = 0; step < 2; ++step) {
    fakes::FakeSound sound;
    (step == 0 ? sound.failCreate : sound.failCooperativeLevel) = true;
    audio::AmbientSoundPlayer player(&sound);
    EXPECT_TRUE(FAILED(player.Init(kWindow, 100, 50)));
    EXPECT_FALSE(player.Ready());
    player.PlayResource(145, false);
    EXPECT_EQ(sound.liveDevices, 0) << step;
    EXPECT_EQ(sound.liveBuffers, 0) << step;
  }
}

TEST(AmbientSound, EveryPlayRestartsWithOneBuffer) {
  fakes::FakeSound sound;
  audio::AmbientSoundPlayer player(&sound);
  player.Init(kWindow, 60, 40);
  player.PlayResource(145, false);
  size_t mark = sound.calls.size();
  player.PlayResource(145, false);  // a device reset
  std::vector<std::string> again = Since(sound, mark);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again.front(), "ReleaseBuffer()");  // the old loop is gone before the new one exists
  EXPECT_EQ(again.back(), "Play(0,0,1)");
  EXPECT_EQ(sound.liveBuffers, 1);

  // Silenced and back: Stop keeps the position, Play goes on from it.
  mark = sound.calls.size();
  player.SetSilenced(true);
  player.SetSilenced(false);
  EXPECT_EQ(Since(sound, mark), (std::vector<std::string>{"Stop()", "Play(0,0,1)"}));

  // A second Init replaces the device, and the buffer that belonged to it.
  mark = sound.calls.size();
  player.Init(kWindow, 60, 40);
  EXPECT_EQ(Since(sound, mark),
            (std::vector<std::string>{"ReleaseBuffer()", "ReleaseDevice()", "DirectSoundCreate()",
                                      "SetCooperativeLevel(4660,1)"}));
  EXPECT_EQ(sound.liveDevices, 1);
  EXPECT_EQ(sound.liveBuffers, 0);
}

TEST(AmbientSound, BufferThatCannotBeMadeOrFilledIsSilence) {
  for (int step = 0; step < 2; ++step) {
    fakes::FakeSound sound;
    audio::AmbientSoundPlayer player(&sound);
    player.Init(kWindow, 100, 50);
    player.PlayResource(145, false);
    (step == 0 ? sound.failCreateBuffer : sound.failLock) = true;
    player.PlayResource(145, false);
    EXPECT_EQ(sound.liveBuffers, 0) << step;
    size_t mark = sound.calls.size();
    player.SetSilenced(false);
    player.SetVolumeLevel(3);
    EXPECT_TRUE(Since(sound, mark).empty()) << step;
  }
}

// Headers that lie about the bytes behind them: no buffer is even asked for.
struct Edit {
  size_t at = 0;
  int width = 0;  // 2 or 4 bytes; 0 for none
  uint32_t value = 0;
};

void Apply(std::vector<uint8_t>& bytes, Edit e) {
  if (e.width) std::memcpy(&bytes[e.at], &e.value, e.width);
}

TEST(AmbientSound, LyingHeadersGiveSilence) {
  const uint32_t surfSize = static_cast<uint32_t>(Surf().size());
  struct Case {
    const char* what;
    Edit a, b;
    long resize = -1;
  };
  const Case cases[] = {
      {"data past the end", {40, 4, surfSize - 44 + 2}, {}},
      {"huge data size", {40, 4, 0xFFFFFFF0u}, {}},
      {"no data", {40, 4, 0}, {}},
      {"odd data size", {40, 4, 1001}, {}},
      {"rate zero", {24, 4, 0}, {28, 4, 0}},
      {"huge rate", {24, 4, 0x80000000u}, {28, 4, 0}},
      {"float samples", {20, 2, 3}, {}},
      {"no channels", {22, 2, 0}, {}},
      {"24-bit", {34, 2, 24}, {}},
      {"block align", {32, 2, 4}, {}},
      {"byte rate", {28, 4, 44100}, {}},
      {"header only", {}, {}, 44},
      {"too few bytes", {}, {}, 43},
      {"empty", {}, {}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Surf();
    Apply(bytes, c.a);
    Apply(bytes, c.b);
    if (c.resize >= 0) bytes.resize(static_cast<size_t>(c.resize));
    scene::testing::MapSource fixtures;
    fixtures.Put(145, bytes);
    fakes::FakeSound sound;
    audio::AmbientSoundPlayer player(&sound);
    player.Init(kWindow, 100, 50);
    size_t mark = sound.calls.size();
    player.PlayResource(145, false);
    EXPECT_TRUE(Since(sound, mark).empty()) << c.what;
    EXPECT_EQ(sound.liveBuffers, 0) << c.what;
  }

  // A header that is honest about less data than the asset holds plays it.
  std::vector<uint8_t> bytes = Surf();
  Apply(bytes, {40, 4, 1000});
  scene::testing::MapSource fixtures;
  fixtures.Put(145, bytes);
  fakes::FakeSound sound;
  audio::AmbientSoundPlayer player(&sound);
  player.Init(kWindow, 100, 50);
  player.PlayResource(145, false);
  EXPECT_EQ(sound.lastDesc.bufferBytes, 1000u);
  EXPECT_EQ(sound.liveBuffers, 1);
  // A missing asset: silence, and the old buffer is gone.
  player.PlayResource(999, false);
  EXPECT_EQ(sound.liveBuffers, 0);
}

}  // namespace
