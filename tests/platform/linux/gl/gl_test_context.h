// One hidden SDL window with an OpenGL 3.3 core context for the whole test
// program, and devices made on it.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/linux/gl/gl_device.h"

namespace gltest {

// True when the context exists (it is made on first use).
bool ContextReady();

// Makes the shared context current again (after a test used a window of its own).
void MakeCurrent();

// A device with an offscreen back buffer of the given size (nullptr without a context).
gl::GlDevice* MakeDevice(uint32_t width, uint32_t height);

struct Rgb {
  int r, g, b;
};
Rgb PixelAt(const std::vector<uint8_t>& rgba, uint32_t width, uint32_t x, uint32_t y);

}  // namespace gltest
