// Fuzzes the surf's WAV header check: the input is asset 145. The player
// makes a buffer only for a header that describes PCM samples inside the
// asset, copies no byte from outside it, and leaves nothing alive.
#include "audio/ambient_sound_player.h"
#include "fuzz/fuzz_support.h"
#include "tests/fakes/fake_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InputAsset input(data, size);
  fakes::FakeSound sound;
  {
    audio::AmbientSoundPlayer player(&sound);
    if (SUCCEEDED(player.Init(1, 50, 50))) {
      player.PlayResource(145, false);
      if (sound.liveBuffers > 1) __builtin_trap();
      if (sound.liveBuffers == 1) {
        const audio::BufferDesc& d = sound.lastDesc;
        if (size < 44 || d.bufferBytes == 0 || d.bufferBytes > size - 44) __builtin_trap();
        if (d.format.formatTag != 1) __builtin_trap();
      }
      player.PlayResource(145, true);  // replaces the buffer
      if (sound.liveBuffers > 1) __builtin_trap();
    }
  }
  if (sound.liveBuffers != 0 || sound.liveDevices != 0) __builtin_trap();
  return 0;
}
