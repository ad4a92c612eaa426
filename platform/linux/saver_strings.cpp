#include "platform/linux/saver_strings.h"

namespace linuxos {

// Until the portable table lands: the title and the generic failure text.
const char* FindSaverString(uint32_t id) {
  switch (id) {
    case 1000: return "Marevia 3D Screensaver";
    case 2100: return "Si e verificato un problema con questo screen saver.";
    default: return nullptr;
  }
}

}  // namespace linuxos
