// DirectSound through dsound.dll loaded at run time: on a machine without a
// sound card (Wine without an ALSA device) creation fails and the player
// stays silent; with one, the surf buffer is made and plays.
#include <gtest/gtest.h>

#include "audio/ambient_sound_player.h"
#include "platform/win32/dsound_sound.h"
#include "platform/win32/win32_api.h"

namespace {

TEST(DirectSound, PlayerRunsWithOrWithoutASoundCard) {
  // A message-only window: the cooperative level wants one, no display needed.
  HWND window = CreateWindowA("STATIC", "dsound test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  win32::DirectSoundSystem system;
  audio::SoundDevice* device = nullptr;
  HRESULT created = system.DirectSoundCreate(&device);
  EXPECT_EQ(SUCCEEDED(created), device != nullptr);
  gfx::SafeRelease(device);

  audio::AmbientSoundPlayer player(&system);
  HRESULT hr = player.Init(reinterpret_cast<gfx::WindowHandle>(window), 100, 50);
  EXPECT_EQ(SUCCEEDED(hr), SUCCEEDED(created));
  EXPECT_EQ(player.Ready(), SUCCEEDED(created));
  player.PlayResource(145, false);
  player.SetSilenced(true);
  player.SetSilenced(false);
  player.SetVolumeLevel(0);
  player.SetPanLevel(100);
  DestroyWindow(window);
}

}  // namespace
