// TGA: uncompressed true-colour, 32 bits with 8 alpha bits. Pixels are
// stored B, G, R, A already; only the row order may need flipping. A TGA 2.0
// footer (or any extension area) may follow the pixels.
#include <cstring>

#include "assets/image.h"

namespace assets {

HRESULT DecodeTga(const uint8_t* data, size_t size, Image* out) {
  constexpr size_t kHeader = 18;
  if (!data || !out || size < kHeader) return E_FAIL;
  const uint8_t idLength = data[0], colourMapType = data[1], imageType = data[2];
  const uint32_t width = data[12] | (data[13] << 8), height = data[14] | (data[15] << 8);
  const uint8_t bitsPerPixel = data[16], descriptor = data[17];
  // Type 2 is uncompressed true-colour; 0x0F are the alpha bits, 0x10 a
  // right-to-left order nobody writes.
  if (colourMapType != 0 || imageType != 2 || bitsPerPixel != 32 || (descriptor & 0x0F) != 8 ||
      (descriptor & 0x10) != 0 || (descriptor & 0xC0) != 0)
    return E_FAIL;
  // The pixels must all be there before anything is allocated for them.
  const size_t pixels = kHeader + idLength;
  const size_t bytes = ImageBytes(width, height, gfx::Format::A8R8G8B8);
  if (bytes == 0 || size < pixels || size - pixels < bytes) return E_FAIL;
  Image image;
  if (!AllocateImage(width, height, gfx::Format::A8R8G8B8, &image)) return E_FAIL;
  const size_t pitch = image.RowPitch();
  const bool topFirst = (descriptor & 0x20) != 0;
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t stored = topFirst ? y : height - 1 - y;
    std::memcpy(image.data.data() + y * pitch, data + pixels + stored * pitch, pitch);
  }
  *out = std::move(image);
  return S_OK;
}

}  // namespace assets
