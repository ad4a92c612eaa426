// Box-filtered mip chains and resampling of 32-bit pictures, and the level
// list a texture is made from.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/image.h"

namespace assets {

// Levels of a complete chain down to 1x1: 10 for 512, 9 for 256, 1 for 1x1.
uint32_t FullMipLevelCount(uint32_t width, uint32_t height);

// The next level of a 32-bit picture: each pixel the rounded mean of a 2x2
// box (edges of odd or unit sizes reuse their last row or column).
Image BoxDownsample(const Image& src);

// A 32-bit picture box-filtered to any size no larger than the source:
// every target pixel is the mean of the source pixels its area covers.
Image ResampleBox(const Image& src, uint32_t width, uint32_t height);

// The levels of a texture: level 0 is the picture itself, the rest its box
// filtered chain (levels = 1 or FullMipLevelCount). A DXT3 picture keeps
// DXT3: the chain is filtered from its decoded pixels and encoded again, so
// the device holds the same format at every level.
std::vector<Image> BuildMipChain(Image top, uint32_t levels);

}  // namespace assets
