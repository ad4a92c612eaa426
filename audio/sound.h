// The sound seam, shaped like the DirectSound calls the ambient player makes
// (DirectSoundCreate, SetCooperativeLevel, CreateSoundBuffer, Lock/Unlock,
// Play, Stop, SetVolume, SetPan). Windows: dsound.dll loaded at run time;
// Linux: SDL2 audio, volume and pan applied as DirectSound's attenuation in
// decibels; tests: a fake that records the calls.
#pragma once
#include <cstdint>

#include "core/hresult.h"
#include "gfx/device.h"
#include "gfx/graphics.h"

namespace audio {

// WAVEFORMATEX without the extra bytes.
struct WaveFormat {
  uint16_t formatTag = 1;  // WAVE_FORMAT_PCM
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// DSBUFFERDESC.
struct BufferDesc {
  uint32_t size = 36;
  uint32_t flags = 0;  // DSBCAPS_...
  uint32_t bufferBytes = 0;
  uint32_t reserved = 0;
  WaveFormat format;
};

namespace DSBCAPS {
constexpr uint32_t CTRLPAN = 0x40, CTRLVOLUME = 0x80;
}
constexpr uint32_t DSBPLAY_LOOPING = 1;
constexpr uint32_t DSSCL_NORMAL = 1;

class SoundBuffer : public gfx::RefCounted {
 public:
  virtual HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1,
                       void** ptr2, uint32_t* bytes2, uint32_t flags) = 0;
  virtual HRESULT Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2) = 0;
  virtual HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetVolume(int32_t hundredthsOfDb) = 0;  // -10000 ... 0
  virtual HRESULT SetPan(int32_t hundredthsOfDb) = 0;     // -10000 ... 10000
};

class SoundDevice : public gfx::RefCounted {
 public:
  virtual HRESULT SetCooperativeLevel(gfx::WindowHandle window, uint32_t level) = 0;
  virtual HRESULT CreateSoundBuffer(const BufferDesc& desc, SoundBuffer** out) = 0;
};

// DirectSoundCreate for the default device: the platform's factory. A
// machine without sound gives a failure and the saver runs silently.
class SoundSystem {
 public:
  virtual ~SoundSystem() = default;
  virtual HRESULT DirectSoundCreate(SoundDevice** out) = 0;
};

}  // namespace audio
