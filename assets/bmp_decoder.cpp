// BMP: 24-bit uncompressed, rows padded to 4 bytes, bottom-up (a negative
// height marks the rarer top-down order).
#include "assets/image.h"

namespace assets {
namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

HRESULT DecodeBmp(const uint8_t* data, size_t size, Image* out) {
  constexpr size_t kFileHeader = 14, kInfoHeader = 40;
  if (!data || !out || size < kFileHeader + kInfoHeader || data[0] != 'B' || data[1] != 'M')
    return E_FAIL;
  const uint32_t pixelOffset = Le32(data + 10);
  const uint8_t* info = data + kFileHeader;
  const uint32_t infoSize = Le32(info);
  const int32_t width = int32_t(Le32(info + 4)), rawHeight = int32_t(Le32(info + 8));
  const uint16_t planes = Le16(info + 12), bitCount = Le16(info + 14);
  const uint32_t compression = Le32(info + 16);
  // 40 is BITMAPINFOHEADER; the V4 and V5 headers only add fields after it.
  if (infoSize < kInfoHeader || infoSize > size - kFileHeader || planes != 1 || bitCount != 24 ||
      compression != 0 || width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
    return E_FAIL;
  const bool topFirst = rawHeight < 0;
  const uint32_t height = uint32_t(topFirst ? -rawHeight : rawHeight);
  // The rows must all be there before anything is allocated for them.
  if (ImageBytes(uint32_t(width), height, gfx::Format::X8R8G8B8) == 0) return E_FAIL;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (pixelOffset < kFileHeader + infoSize || pixelOffset > size ||
      (size - pixelOffset) / stride < height)
    return E_FAIL;
  Image image;
  if (!AllocateImage(uint32_t(width), height, gfx::Format::X8R8G8B8, &image)) return E_FAIL;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* src = data + pixelOffset + (topFirst ? y : height - 1 - y) * stride;
    uint8_t* dst = image.data.data() + size_t(y) * image.RowPitch();
    for (int32_t x = 0; x < width; ++x, src += 3, dst += 4) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = 0xFF;
    }
  }
  *out = std::move(image);
  return S_OK;
}

}  // namespace assets
