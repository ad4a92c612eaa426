// The sound seam on DirectSound. dsound.dll is loaded when sound is first
// asked for, and DirectSoundCreate found by its ordinal (1), so a machine
// without DirectSound runs silently instead of failing to start. The
// device and buffers pass every call and result through. Pairs with
// audio/sound.h.
#pragma once
#include "audio/sound.h"

namespace win32 {

class DirectSoundSystem : public audio::SoundSystem {
 public:
  HRESULT DirectSoundCreate(audio::SoundDevice** out) override;
};

}  // namespace win32
