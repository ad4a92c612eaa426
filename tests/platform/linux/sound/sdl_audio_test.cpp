// The SDL sound device's mixer, driven directly: DirectSound's attenuation
// for volume and pan, looping at the source rate, Stop keeping the
// position, and the checks DirectSound makes on buffers and controls.
#include "platform/linux/sound/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/ambient_sound_player.h"

namespace {

constexpr int kRate = 48000;

struct Device {
  Device(int rate = kRate, int channels = 2) : d(new linuxos::SdlSoundDevice(0, rate, channels)) {}
  ~Device() { d->Release(); }
  linuxos::SdlSoundDevice* d;
};

audio::BufferDesc Desc(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t bytes,
                       uint32_t flags = audio::DSBCAPS::CTRLPAN | audio::DSBCAPS::CTRLVOLUME) {
  audio::BufferDesc d;
  d.flags = flags;
  d.bufferBytes = bytes;
  d.format.channels = channels;
  d.format.samplesPerSec = rate;
  d.format.bitsPerSample = bits;
  d.format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  d.format.avgBytesPerSec = rate * d.format.blockAlign;
  return d;
}

// A 16-bit mono buffer holding the given samples.
audio::SoundBuffer* Mono16(linuxos::SdlSoundDevice* device, uint32_t rate, const std::vector<int16_t>& samples) {
  audio::SoundBuffer* b = nullptr;
  EXPECT_EQ(device->CreateSoundBuffer(Desc(rate, 1, 16, uint32_t(samples.size() * 2)), &b), S_OK);
  void *p1, *p2;
  uint32_t n1, n2;
  EXPECT_EQ(b->Lock(0, uint32_t(samples.size() * 2), &p1, &n1, &p2, &n2, 0), S_OK);
  std::memcpy(p1, samples.data(), n1);
  b->Unlock(p1, n1, p2, n2);
  return b;
}

std::vector<float> Mix(linuxos::SdlSoundDevice* device, int frames) {
  std::vector<float> out(size_t(frames) * device->OutputChannels());
  device->Mix(out.data(), frames);
  return out;
}

TEST(SdlAudio, VolumeAndPanAsDirectSoundAttenuates) {
  struct Case {
    int32_t volume, pan;
    double left, right;  // amplitude factors
  };
  const Case cases[] = {
      {0, 0, 1, 1},
      {-600, 0, std::pow(10, -0.3), std::pow(10, -0.3)},
      {-3000, 0, std::pow(10, -1.5), std::pow(10, -1.5)},
      {0, -5000, 1, std::pow(10, -2.5)},
      {0, 5000, std::pow(10, -2.5), 1},
      {0, -100, 1, std::pow(10, -0.05)},
      {-1500, 2000, std::pow(10, -0.75 - 1.0), std::pow(10, -0.75)},
      {-10000, 0, 1e-5, 1e-5},
  };
  for (const Case& c : cases) {
    Device dev;
    audio::SoundBuffer* b = Mono16(dev.d, kRate, std::vector<int16_t>(480, 16384));
    ASSERT_EQ(b->SetVolume(c.volume), S_OK);
    ASSERT_EQ(b->SetPan(c.pan), S_OK);
    b->Play(0, 0, audio::DSBPLAY_LOOPING);
    std::vector<float> out = Mix(dev.d, 100);
    EXPECT_NEAR(out[20], 0.5 * c.left, 1e-6 + 1e-4 * c.left) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[21], 0.5 * c.right, 1e-6 + 1e-4 * c.right) << c.volume << "/" << c.pan;
    b->Release();
  }
}

TEST(SdlAudio, LoopsAtTheSourceRateAndStopKeepsThePosition) {
  Device dev;
  // 11025 frames of a ramp: one pass lasts exactly one second of output.
  std::vector<int16_t> ramp(11025);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
  audio::SoundBuffer* b = Mono16(dev.d, 11025, ramp);
  b->Play(0, 0, audio::DSBPLAY_LOOPING);
  std::vector<float> out = Mix(dev.d, 2 * kRate + 10);
  auto at = [&](int frame) { return out[size_t(frame) * 2] * 32768.0f; };
  EXPECT_NEAR(at(0), 0, 1e-3);
  EXPECT_NEAR(at(kRate / 2), 11025 / 2.0, 1);
  EXPECT_NEAR(at(kRate), 0, 0.5);  // the loop starts over after one second
  EXPECT_NEAR(at(kRate + 480), 110.25, 1e-2);
  EXPECT_NEAR(at(2 * kRate), 0, 0.5);

  // Stop: silence, and Play goes on from where it stopped.
  Device dev2;
  audio::SoundBuffer* c = Mono16(dev2.d, kRate, ramp);
  c->Play(0, 0, audio::DSBPLAY_LOOPING);
  Mix(dev2.d, 100);
  c->Stop();
  std::vector<float> quiet = Mix(dev2.d, 50);
  for (float s : quiet) EXPECT_EQ(s, 0.0f);
  c->Play(0, 0, audio::DSBPLAY_LOOPING);
  EXPECT_NEAR(Mix(dev2.d, 1)[0] * 32768.0f, 100, 1e-3);

  // Without the looping flag it plays to the end (from frame 101) and stops.
  c->Stop();
  c->Play(0, 0, 0);
  std::vector<float> once = Mix(dev2.d, 11025);
  EXPECT_NEAR(once[2 * 10000] * 32768.0f, 10101, 1e-2);
  EXPECT_EQ(once[2 * 10950], 0.0f);
  b->Release();
  c->Release();
}

TEST(SdlAudio, LockedBuffersAreNotMixedAndOtherChannelsStaySilent) {
  Device dev(kRate, 6);
  audio::SoundBuffer* b = Mono16(dev.d, kRate, std::vector<int16_t>(64, 8192));
  b->Play(0, 0, audio::DSBPLAY_LOOPING);
  std::vector<float> out = Mix(dev.d, 4);
  EXPECT_NEAR(out[0], 0.25, 1e-6);
  EXPECT_NEAR(out[1], 0.25, 1e-6);
  for (int ch = 2; ch < 6; ++ch) EXPECT_EQ(out[size_t(ch)], 0.0f);

  void *p1, *p2;
  uint32_t n1, n2;
  ASSERT_EQ(b->Lock(100, 64, &p1, &n1, &p2, &n2, 0), S_OK);  // wraps: 28 bytes at the end, 36 at the start
  EXPECT_EQ(n1, 28u);
  EXPECT_EQ(n2, 36u);
  EXPECT_EQ(Mix(dev.d, 4)[0], 0.0f);
  b->Unlock(p1, n1, p2, n2);
  EXPECT_NE(Mix(dev.d, 4)[0], 0.0f);
  b->Release();
}

TEST(SdlAudio, RefusesWhatDirectSoundRefuses) {
  Device dev;
  audio::SoundBuffer* b = nullptr;
  EXPECT_EQ(dev.d->CreateSoundBuffer(Desc(0, 1, 16, 100), &b), E_INVALIDARG);
  EXPECT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 3, 16, 102), &b), E_INVALIDARG);
  EXPECT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 1, 24, 99), &b), E_INVALIDARG);
  EXPECT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 1, 16, 101), &b), E_INVALIDARG);
  EXPECT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 1, 16, 0), &b), E_INVALIDARG);
  audio::BufferDesc floatFormat = Desc(11025, 1, 16, 100);
  floatFormat.format.formatTag = 3;
  EXPECT_EQ(dev.d->CreateSoundBuffer(floatFormat, &b), E_INVALIDARG);
  EXPECT_EQ(b, nullptr);

  ASSERT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 1, 16, 100, 0), &b), S_OK);
  EXPECT_EQ(b->SetVolume(-100), linuxos::DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(b->SetPan(-100), linuxos::DSERR_CONTROLUNAVAIL);
  b->Release();
  ASSERT_EQ(dev.d->CreateSoundBuffer(Desc(11025, 1, 16, 100), &b), S_OK);
  EXPECT_EQ(b->SetVolume(1), E_INVALIDARG);
  EXPECT_EQ(b->SetVolume(-10001), E_INVALIDARG);
  EXPECT_EQ(b->SetPan(10001), E_INVALIDARG);
  void *p1, *p2;
  uint32_t n1, n2;
  EXPECT_EQ(b->Lock(0, 101, &p1, &n1, &p2, &n2, 0), E_INVALIDARG);
  EXPECT_EQ(b->Lock(100, 1, &p1, &n1, &p2, &n2, 0), E_INVALIDARG);
  b->Release();
}

// The real SDL output: the player runs on the disk driver, and with no
// output at all it stays silent without failing the program. Deferred, the
// player is ready before the sound system is touched and the output opens
// only at StartOutput.
TEST(SdlAudio, PlayerOnRealSdlOutput) {
  const char* oldDriver = std::getenv("SDL_AUDIODRIVER");
  std::string saved = oldDriver ? oldDriver : "";
  std::string file = ::testing::TempDir() + "marevia-sdl-audio-test.raw";
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  for (bool deferred : {false, true}) {
    for (const char* driver : {"disk", "no-such-driver"}) {
      const bool output = std::string(driver) == "disk";
      setenv("SDL_AUDIODRIVER", driver, 1);
      linuxos::SdlSoundSystem system(deferred);
      audio::AmbientSoundPlayer player(&system);
      HRESULT hr = player.Init(0, 100, 50);
      player.PlayResource(145, false);
      EXPECT_EQ(player.Ready(), output || deferred) << driver << deferred;
      EXPECT_EQ(SUCCEEDED(hr), player.Ready()) << driver << deferred;
      EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, output && !deferred) << driver << deferred;
      system.StartOutput();
      system.StartOutput();  // once only
      EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO) != 0, output) << driver << deferred;
    }
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);  // the player's device closed its output
  }
  if (oldDriver)
    setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  std::remove(file.c_str());
}

}  // namespace
