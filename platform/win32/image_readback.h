// Pictures out of a device: the back buffer read through the Device seam.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace win32 {

// 8-bit RGB, top row first, no padding.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // 0xRRGGBB of one pixel; the caller keeps x, y inside the picture.
  uint32_t Pixel(uint32_t x, uint32_t y) const {
    const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
};

// Reads back buffer 0 (which must be lockable) in any 16- or 32-bit RGB format.
HRESULT ReadBackBuffer(gfx::Device& device, RgbImage* image);

// One row of a locked surface in 8-bit RGB (width * 3 bytes); false for a
// format other than the 16- and 32-bit RGB ones.
bool ConvertRowToRgb(gfx::Format format, const uint8_t* row, uint32_t width, uint8_t* rgb);

}  // namespace win32
