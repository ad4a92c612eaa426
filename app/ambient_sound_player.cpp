// Placeholder until the player lands: it never becomes ready, so it is silent.
#include "app/ambient_sound_player.h"

namespace app {

AmbientSoundPlayer::AmbientSoundPlayer(audio::SoundSystem* system) : system_(system) {}
AmbientSoundPlayer::~AmbientSoundPlayer() {
  // The buffer goes before the device, so this object does not keep a buffer after giving up its
  // device reference.
  gfx::SafeRelease(buffer_);
  gfx::SafeRelease(device_);
}
void AmbientSoundPlayer::SetSoundSystem(audio::SoundSystem* system) { system_ = system; }
// Both levels are stored even though the call fails, so a caller that gets E_FAIL has still
// replaced the earlier values. The window handle is ignored.
HRESULT AmbientSoundPlayer::Init(gfx::WindowHandle, int32_t volumeLevel, int32_t panLevel) {
  volumeLevel_ = volumeLevel;
  panLevel_ = panLevel;
  ready_ = false;
  return E_FAIL;
}
void AmbientSoundPlayer::SetVolumeLevel(int32_t level) { volumeLevel_ = level; }
void AmbientSoundPlayer::SetPanLevel(int32_t level) { panLevel_ = level; }
void AmbientSoundPlayer::SetSilenced(bool) {}
void AmbientSoundPlayer::PlayResource(uint32_t, bool) {}

}  // namespace app
