// What a back-end hands the saver: the seams the shell and the application
// run on. The entry point of each build fills one and constructs the
// application object with it.
#pragma once
#include "audio/sound.h"
#include "os/registry.h"
#include "os/saver_os.h"
#include "shell/command_line.h"

namespace os {
class DialogHost;
}

namespace shell {

struct Platform {
  os::SaverOs* os = nullptr;          // windows, messages, monitors, Direct3DCreate8
  os::Registry* registry = nullptr;   // settings store
  audio::SoundSystem* sound = nullptr;  // may be null: silence
  uintptr_t instance = 0;             // module instance (Windows), 0 elsewhere
  os::DialogHost* dialogs = nullptr;  // modal dialogs (os/dialog_view.h); null: none open
  RunRequest run = {};                // the mode the entry point read from its command line
};

}  // namespace shell
