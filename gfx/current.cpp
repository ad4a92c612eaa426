/*
 * Holds a borrowed pointer: no AddRef, so callers keep the device alive.
 */
#include "gfx/current.h"

namespace gfx {
namespace {
Device* g_current = nullptr;
}
Device* CurrentDevice() { return g_current; }
void SetCurrentDevice(Device* device) { g_current = device; }
}  // namespace gfx
