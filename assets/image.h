// A decoded picture in the layout the device takes: 32-bit pixels stored as
// Direct3D keeps them in memory (bytes B, G, R, A), or DXT3 as 16-byte
// blocks; rows (or block rows) top first, tightly packed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/hresult.h"
#include "gfx/d3d8_types.h"

namespace assets {

// Larger pictures are refused: no asset comes near it, and it bounds what a
// corrupt header can make us allocate.
constexpr uint32_t kMaxImageEdge = 4096;

struct Image {
  uint32_t width = 0, height = 0;
  gfx::Format format = gfx::Format::UNKNOWN;
  std::vector<uint8_t> data;

  // Bytes of one pixel row, or of one row of 4x4 blocks for DXT3.
  uint32_t RowPitch() const;
  // Pixel rows, or block rows for DXT3.
  uint32_t RowCount() const;
};

// Bytes a picture of this size and format takes (0 when out of range or not
// a format decoders produce). Decoders compare it with the data they were
// given before allocating anything.
size_t ImageBytes(uint32_t width, uint32_t height, gfx::Format format);

// Allocates a zeroed picture; false when the size is out of range.
bool AllocateImage(uint32_t width, uint32_t height, gfx::Format format, Image* out);

// Each decoder refuses truncated, oversized or inconsistent data with E_FAIL
// and leaves *out unchanged then.
HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image* out);  // X8R8G8B8
HRESULT DecodeTga(const uint8_t* data, size_t size, Image* out);   // A8R8G8B8
HRESULT DecodeBmp(const uint8_t* data, size_t size, Image* out);   // X8R8G8B8
HRESULT DecodeDds(const uint8_t* data, size_t size, Image* out);   // DXT3

// Picks the decoder from the data's signature (TGA has none: it is what is left).
HRESULT DecodeImage(const uint8_t* data, size_t size, Image* out);

// The same picture as A8R8G8B8 (DXT3 decoded, X8 given opaque alpha).
Image ToArgb(const Image& image);

}  // namespace assets
