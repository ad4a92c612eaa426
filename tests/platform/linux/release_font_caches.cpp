// A test program's font caches go before the leak check (atexit handlers
// run in reverse order: this one before LeakSanitizer's, which is installed
// first), so that the check sees only what the tests and the code leak.
#include <cstdlib>

#include "platform/linux/gtk/font_caches.h"

namespace {
const bool g_registered = [] {
  if (linuxos::kReleaseFontCachesAtExit) std::atexit([] { linuxos::ReleaseFontCaches(); });
  return true;
}();
}  // namespace
