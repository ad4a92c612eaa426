/*
 * Copies the back buffer into a packed RGB image. ReadBackBuffer locks the surface, has
 * ConvertRowToRgb translate each row by pixel format, then unlocks and releases it whether or not
 * the conversion worked.
 */
#include "platform/win32/image_readback.h"

#include <algorithm>
#include <cstdio>

namespace win32 {
namespace {

// Widens a 5- or 6-bit channel to 8 bits by bit replication, as displays do.
uint8_t Expand(uint32_t v, int bits) {
  v &= (1u << bits) - 1;
  // Full scale stays full: 5-bit 31 gives 248 | 7 = 255, and 16 gives 128 | 4 = 132.
  return uint8_t((v << (8 - bits)) | (v >> (2 * bits - 8)));
}

}  // namespace

bool ConvertRowToRgb(gfx::Format format, const uint8_t* row, uint32_t width, uint8_t* out) {
  for (uint32_t x = 0; x < width; ++x, out += 3) {
    switch (format) {
      case gfx::Format::X8R8G8B8:
      case gfx::Format::A8R8G8B8:
        // Memory holds blue first, so the order is reversed.
        out[0] = row[x * 4 + 2];
        out[1] = row[x * 4 + 1];
        out[2] = row[x * 4 + 0];
        break;
      case gfx::Format::R5G6B5: {
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        out[0] = Expand(v >> 11, 5);
        out[1] = Expand(v >> 5, 6);
        out[2] = Expand(v, 5);
        break;
      }
      case gfx::Format::X1R5G5B5:
      case gfx::Format::A1R5G5B5: {
        uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
        // Six bits remain after this shift; Expand's mask drops the top one, alpha or unused.
        out[0] = Expand(v >> 10, 5);
        out[1] = Expand(v >> 5, 5);
        out[2] = Expand(v, 5);
        break;
      }
      default:
        // Fails at the first pixel; a zero width returns true for any format.
        return false;
    }
  }
  return true;
}

HRESULT ReadBackBuffer(gfx::Device& device, RgbImage* image) {
  gfx::Surface* back = nullptr;
  HRESULT hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(hr)) return hr;
  gfx::SurfaceDesc desc;
  hr = back->GetDesc(&desc);
  gfx::LockedRect locked;
  if (SUCCEEDED(hr)) hr = back->LockRect(&locked, nullptr, gfx::LockFlags::READONLY);
  // Nothing is locked here, so only the reference is given back.
  if (FAILED(hr)) {
    back->Release();
    return hr;
  }
  image->width = desc.Width;
  image->height = desc.Height;
  image->rgb.assign(size_t(desc.Width) * desc.Height * 3, 0);
  for (uint32_t y = 0; y < desc.Height && SUCCEEDED(hr); ++y) {
    // Steps by Pitch, since rows may be padded beyond their pixels.
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
    if (!ConvertRowToRgb(desc.Format, row, desc.Width, &image->rgb[size_t(y) * desc.Width * 3]))
      hr = E_FAIL;
  }
  back->UnlockRect();
  back->Release();
  return hr;
}

}  // namespace win32
