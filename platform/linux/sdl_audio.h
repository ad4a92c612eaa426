// The sound seam on SDL2 audio: DirectSoundCreate opens the default output
// (only then: a saver that never plays never touches the sound system), and
// the device mixes its PCM buffers into it, looping or once, resampled to
// the output rate, with volume and pan applied as DirectSound's attenuation
// in hundredths of a decibel. Pairs with audio/sound.h.
#pragma once
#include <cstdint>
#include <vector>

#include "audio/sound.h"

namespace linuxos {

class SdlSoundBuffer;

class SdlSoundDevice : public audio::SoundDevice {
 public:
  // deviceId 0: no SDL device behind it; a test drives Mix itself.
  SdlSoundDevice(uint32_t deviceId, int outputRate, int outputChannels);
  // The default output, opened now; E_FAIL when there is none.
  static HRESULT Open(SdlSoundDevice** out);

  HRESULT SetCooperativeLevel(gfx::WindowHandle window, uint32_t level) override;
  HRESULT CreateSoundBuffer(const audio::BufferDesc& desc, audio::SoundBuffer** out) override;

  // Fills frames of interleaved float samples with every playing buffer.
  // Runs on SDL's audio thread with the device locked.
  void Mix(float* out, int frames);

  int OutputRate() const { return outputRate_; }
  int OutputChannels() const { return outputChannels_; }

 protected:
  ~SdlSoundDevice() override;

 private:
  friend class SdlSoundBuffer;
  void LockAudio();
  void UnlockAudio();

  uint32_t deviceId_;
  int outputRate_;
  int outputChannels_;
  std::vector<SdlSoundBuffer*> buffers_;  // live buffers, each holding a reference to this device
};

class SdlSoundSystem : public audio::SoundSystem {
 public:
  HRESULT DirectSoundCreate(audio::SoundDevice** out) override;
};

// DirectSound's result for a control the buffer was not created with.
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);

}  // namespace linuxos
