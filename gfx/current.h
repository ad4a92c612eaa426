// The process-wide current device: the device of the unit being built or
// drawn, made current together with its camera and texture cache.
#pragma once

namespace gfx {
class Device;
Device* CurrentDevice();
void SetCurrentDevice(Device* device);
}  // namespace gfx
