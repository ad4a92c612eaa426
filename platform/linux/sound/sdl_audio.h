// The sound seam on SDL2 audio: DirectSoundCreate opens the default output
// (only then: a saver that never plays never touches the sound system; or,
// deferred, when StartOutput is called, so that probing the sound system does
// not hold up the first picture), and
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
  // Opens the default output behind a device made without one; false when
  // there is none (the device then mixes nothing).
  bool OpenOutput();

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
  // deferOutput: DirectSoundCreate hands out a device at once and the output
  // behind it opens only at StartOutput (a missing output is then silence,
  // not a failure).
  explicit SdlSoundSystem(bool deferOutput = false) : deferOutput_(deferOutput) {}
  ~SdlSoundSystem() override;
  SdlSoundSystem(const SdlSoundSystem&) = delete;
  SdlSoundSystem& operator=(const SdlSoundSystem&) = delete;
  HRESULT DirectSoundCreate(audio::SoundDevice** out) override;
  // Opens the deferred output; later DirectSoundCreate calls open theirs at once.
  void StartOutput();
  // A device waits for StartOutput (the saver means to play).
  bool OutputPending() const { return pending_ && !outputStarted_; }

 private:
  bool deferOutput_;
  bool outputStarted_ = false;
  SdlSoundDevice* pending_ = nullptr;  // the last deferred device, one reference
};

// DirectSound's result for a control the buffer was not created with.
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);

}  // namespace linuxos
