// FakeSound: the sound seam for tests. Every call on the system, the device
// and its buffers is recorded in order as text ("SetVolume(-3000)"), buffers
// keep what was copied into them, live objects are counted, and a test can
// make any step fail.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "audio/sound.h"

namespace fakes {

class FakeSoundBuffer;

class FakeSound : public audio::SoundSystem {
 public:
  HRESULT DirectSoundCreate(audio::SoundDevice** out) override;

  std::vector<std::string> calls;
  int liveDevices = 0;
  int liveBuffers = 0;
  audio::BufferDesc lastDesc;
  std::vector<uint8_t> lastContents;  // of the most recently unlocked buffer

  bool failCreate = false;
  bool failCooperativeLevel = false;
  bool failCreateBuffer = false;
  bool failLock = false;
};

}  // namespace fakes
