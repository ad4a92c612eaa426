// The sound probe: plays the surf through the real player on a build's own
// sound system, for a capture to measure. Options:
//   --volume LEVEL (0..100, default 100)  --pan LEVEL (0..100, default 50)
//   --seconds S (default 3)  --restart-at S (a second PlayResource, as a device reset)
#pragma once
#include "audio/sound.h"

namespace sound_probe {

// Returns the process exit code; sleepMs waits on the platform's clock.
int Run(audio::SoundSystem& system, gfx::WindowHandle window, int argc, char** argv, void (*sleepMs)(int));

}  // namespace sound_probe
