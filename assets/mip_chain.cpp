/*
 * Shrinks 32-bit pictures by averaging boxes of pixels and builds the level list of a texture from
 * that. Halving has a fast path that averages packed pixels, while other sizes go through a
 * general loop. For DXT3 the chain is filtered on decoded pixels and each level is encoded
 * separately.
 */
#include "assets/mip_chain.h"

#include <algorithm>
#include <cstring>

#include "assets/dxt3.h"

namespace assets {

// The longer edge decides: 8x2 goes through 4x1 and 2x1 to 1x1, which makes 4 levels.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height) {
  uint32_t n = 1;
  while (width > 1 || height > 1) {
    width = std::max(1u, width / 2);
    height = std::max(1u, height / 2);
    ++n;
  }
  return n;
}

namespace {
// Rounded mean of four B,G,R,A pixels, two channels per 32-bit lane pair:
// each 16-bit lane holds at most 4 * 255 + 2, so nothing carries over.
inline uint32_t Mean4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  // Adding 2 to each lane before the division by 4 rounds to nearest: 1, 2, 2, 2 sum to 7, and (7
  // + 2) >> 2 is 2. The mask after the shift drops bits that slid down from the upper lane.
  constexpr uint32_t kMask = 0x00FF00FFu, kRound = 0x00020002u;
  uint32_t lo = (a & kMask) + (b & kMask) + (c & kMask) + (d & kMask) + kRound;
  uint32_t hi = ((a >> 8) & kMask) + ((b >> 8) & kMask) + ((c >> 8) & kMask) +
                ((d >> 8) & kMask) + kRound;
  return ((lo >> 2) & kMask) | (((hi >> 2) & kMask) << 8);
}
inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

Image BoxDownsample(const Image& src) {
  Image dst;
  dst.width = std::max(1u, src.width / 2);
  dst.height = std::max(1u, src.height / 2);
  dst.format = src.format;
  dst.data.resize(size_t(dst.width) * dst.height * 4);
  const size_t srcPitch = size_t(src.width) * 4;
  // With dx at 0 the same pixel is read twice, which leaves the mean unchanged and stays inside
  // the row.
  const uint32_t dx = src.width > 1 ? 4 : 0;  // a unit-wide source has no second column
  for (uint32_t y = 0; y < dst.height; ++y) {
    const uint8_t* row0 = src.data.data() + size_t(2 * y) * srcPitch;
    const uint8_t* row1 = src.height > 1 ? row0 + srcPitch : row0;
    uint8_t* out = dst.data.data() + size_t(y) * dst.width * 4;
    for (uint32_t x = 0; x < dst.width; ++x, row0 += 8, row1 += 8, out += 4) {
      uint32_t mean = Mean4(Load(row0), Load(row0 + dx), Load(row1), Load(row1 + dx));
      std::memcpy(out, &mean, 4);
    }
  }
  return dst;
}

Image ResampleBox(const Image& src, uint32_t width, uint32_t height) {
  if (width == src.width && height == src.height) return src;
  if (width * 2 == src.width && height * 2 == src.height) return BoxDownsample(src);
  Image dst;
  dst.width = width;
  dst.height = height;
  dst.format = src.format;
  dst.data.resize(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    uint32_t y0 = uint32_t(uint64_t(y) * src.height / height);
    // The maximum keeps at least one row in the box, so n below is never 0. Going from 5 rows to
    // 2, the first target row covers rows 0 and 1, the second rows 2 to 4.
    uint32_t y1 = std::max(y0 + 1, uint32_t(uint64_t(y + 1) * src.height / height));
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t x0 = uint32_t(uint64_t(x) * src.width / width);
      uint32_t x1 = std::max(x0 + 1, uint32_t(uint64_t(x + 1) * src.width / width));
      uint64_t sum[4] = {};
      for (uint32_t sy = y0; sy < y1; ++sy)
        for (uint32_t sx = x0; sx < x1; ++sx)
          for (int c = 0; c < 4; ++c) sum[c] += src.data[(size_t(sy) * src.width + sx) * 4 + c];
      // Half of n is added before dividing, to round to nearest.
      uint64_t n = uint64_t(y1 - y0) * (x1 - x0);
      for (int c = 0; c < 4; ++c)
        dst.data[(size_t(y) * width + x) * 4 + c] = uint8_t((sum[c] + n / 2) / n);
    }
  }
  return dst;
}

std::vector<Image> BuildMipChain(Image top, uint32_t levels) {
  std::vector<Image> chain;
  chain.reserve(levels);
  if (top.format != gfx::Format::DXT3) {
    chain.push_back(std::move(top));
    while (chain.size() < levels) chain.push_back(BoxDownsample(chain.back()));
    return chain;
  }
  // Decoded before top is moved into the chain, which empties it.
  Image pixels = ToArgb(top);
  chain.push_back(std::move(top));
  while (chain.size() < levels) {
    // Each level is filtered from the unencoded pixels of the one above, so DXT3 losses do not add
    // up down the chain.
    pixels = BoxDownsample(pixels);
    Image level;
    AllocateImage(pixels.width, pixels.height, gfx::Format::DXT3, &level);
    EncodeDxt3(pixels.data.data(), pixels.width, pixels.height, level.data.data());
    chain.push_back(std::move(level));
  }
  return chain;
}

}  // namespace assets
