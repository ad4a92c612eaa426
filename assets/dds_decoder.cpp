// DDS: a 128-byte header (magic and DDSURFACEDESC2) then the top level's
// DXT3 blocks. Stored mip levels, cube maps and volumes are not used by any
// asset; extra levels are ignored (we build our own chain), cubes and
// volumes are refused.
#include <cstring>

#include "assets/image.h"

namespace assets {
namespace {
uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
constexpr uint32_t kPixelFormatFourCC = 0x4;
constexpr uint32_t kCaps2CubeOrVolume = 0x200 | 0x200000;
}  // namespace

HRESULT DecodeDds(const uint8_t* data, size_t size, Image* out) {
  constexpr size_t kHeader = 128;
  if (!data || !out || size < kHeader || std::memcmp(data, "DDS ", 4) != 0) return E_FAIL;
  const uint8_t* desc = data + 4;
  const uint32_t descSize = Le32(desc), height = Le32(desc + 8), width = Le32(desc + 12);
  const uint8_t* pf = desc + 72;
  const uint32_t pfSize = Le32(pf), pfFlags = Le32(pf + 4), fourCC = Le32(pf + 8);
  const uint32_t caps2 = Le32(desc + 108);
  if (descSize != 124 || pfSize != 32 || !(pfFlags & kPixelFormatFourCC) ||
      fourCC != uint32_t(gfx::Format::DXT3) || (caps2 & kCaps2CubeOrVolume))
    return E_FAIL;
  // The blocks must all be there before anything is allocated for them.
  const size_t bytes = ImageBytes(width, height, gfx::Format::DXT3);
  if (bytes == 0 || size - kHeader < bytes) return E_FAIL;
  Image image;
  if (!AllocateImage(width, height, gfx::Format::DXT3, &image)) return E_FAIL;
  std::memcpy(image.data.data(), data + kHeader, image.data.size());
  *out = std::move(image);
  return S_OK;
}

}  // namespace assets
