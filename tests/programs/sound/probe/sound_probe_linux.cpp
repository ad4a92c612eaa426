// The sound probe on SDL audio (capture it with SDL_AUDIODRIVER=disk).
#include <SDL.h>

#include "platform/linux/sound/sdl_audio.h"
#include "tests/programs/sound/probe/sound_probe.h"

int main(int argc, char** argv) {
  linuxos::SdlSoundSystem system;
  return sound_probe::Run(system, 0, argc, argv, [](int ms) { SDL_Delay(static_cast<Uint32>(ms)); });
}
