// DXT3 blocks: 4x4 pixels in 16 bytes, 4-bit explicit alpha then a colour
// block that is always read in four-colour mode.
#pragma once
#include <cstdint>

namespace assets {

// Decodes width x height pixels to B,G,R,A bytes, tightly packed, top row first.
void DecodeDxt3(const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* bgra);

// Encodes B,G,R,A pixels to ceil(w/4) x ceil(h/4) blocks; partial edge
// blocks repeat the last row and column.
void EncodeDxt3(const uint8_t* bgra, uint32_t width, uint32_t height, uint8_t* blocks);

}  // namespace assets
