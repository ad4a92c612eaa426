// The surf loop: one looping sound buffer made from asset 145, at the
// stored volume and balance levels, replaced by every PlayResource.
#pragma once
#include <cstdint>

#include "audio/sound.h"
#include "gfx/ref.h"

namespace audio {

class AmbientSoundPlayer {
 public:
  // system may be null: the player then never becomes ready (silence).
  explicit AmbientSoundPlayer(audio::SoundSystem* system = nullptr);
  AmbientSoundPlayer(const AmbientSoundPlayer&) = delete;
  AmbientSoundPlayer& operator=(const AmbientSoundPlayer&) = delete;

  void SetSoundSystem(audio::SoundSystem* system);
  HRESULT Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel);
  void SetVolumeLevel(int32_t level);  // SetVolume(level * 30 - 3000)
  void SetPanLevel(int32_t level);     // SetPan(level * 100 - 5000)
  void SetSilenced(bool silent);
  // Asset 145, a canonical 44-byte-header WAV, for the surf. A header that
  // does not describe PCM samples inside the asset gives silence.
  void PlayResource(uint32_t assetId, bool startSilent);

  bool Ready() const { return ready_; }
  int32_t VolumeLevel() const { return volumeLevel_; }
  int32_t PanLevel() const { return panLevel_; }

 private:
  gfx::Ref<audio::SoundBuffer> LoadBuffer(uint32_t assetId);

  int32_t volumeLevel_ = 0;
  int32_t panLevel_ = 0;
  bool ready_ = false;
  audio::SoundSystem* system_ = nullptr;
  // The buffer is declared after its device: it is released first.
  gfx::Ref<audio::SoundDevice> device_;
  gfx::Ref<audio::SoundBuffer> buffer_;
};

}  // namespace audio
