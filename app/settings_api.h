// Which settings store the shell and the application use: the stub for now;
// the real store replaces it by including app/settings_store.h and aliasing app.
#pragma once
#include "app/settings_stub.h"

namespace app {
namespace settings = settings_stub;
}
