/*
 * Reads option and value pairs, opens a player on the caller's sound system and plays one resource
 * for the time asked, optionally starting it a second time on the way. Playing is timed only by
 * sleepMs, so the player has to live until the last sleep returns.
 */
#include "tests/programs/sound/probe/sound_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/ambient_sound_player.h"

namespace sound_probe {

int Run(audio::SoundSystem& system, gfx::WindowHandle window, int argc, char** argv, void (*sleepMs)(int)) {
  int volume = 100, pan = 50;
  double seconds = 3, restartAt = -1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--volume")) volume = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--pan")) pan = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--seconds")) seconds = std::atof(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--restart-at")) restartAt = std::atof(argv[i + 1]);
    else {
      std::fprintf(stderr, "sound probe: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  audio::AmbientSoundPlayer player(&system);
  HRESULT hr = player.Init(window, volume, pan);
  if (FAILED(hr)) {
    std::fprintf(stderr, "sound probe: no sound device (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }
  player.PlayResource(145, false);
  // The default of -1 means no restart, and one at or past the end is ignored. With 3 seconds and
  // a restart at 1, it sleeps 1000 ms, plays again and sleeps the remaining 2000.
  if (restartAt >= 0 && restartAt < seconds) {
    sleepMs(static_cast<int>(restartAt * 1000));
    player.PlayResource(145, false);
    seconds -= restartAt;
  }
  sleepMs(static_cast<int>(seconds * 1000));
  return 0;
}

}  // namespace sound_probe
