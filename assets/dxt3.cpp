/*
 * Converts between 32-bit B, G, R, A pixels and DXT3 blocks, which hold 4 x 4 pixels in 16 bytes:
 * 4-bit alphas, two 5:6:5 end colours, then 2-bit indices. Encoder and decoder share one palette
 * function, so indices are chosen against exactly the colours that decoding yields. Sizes are not
 * checked: the caller provides width * height * 4 bytes of pixels and 16 bytes per block, partial
 * blocks counting whole, so 5 x 5 pixels take 64 bytes.
 */
#include "assets/dxt3.h"

#include <algorithm>
#include <cstring>

namespace assets {
namespace {

struct Rgb {
  int r, g, b;
};

// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 | 7 =
// 255, and 0 stays 0.
Rgb Expand565(uint16_t c) {
  int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint16_t Pack565(int r, int g, int b) {
  // Rounded so that expanding the result lands nearest the input.
  int r5 = (r * 31 + 127) / 255, g6 = (g * 63 + 127) / 255, b5 = (b * 31 + 127) / 255;
  return uint16_t((r5 << 11) | (g6 << 5) | b5);
}

// DXT3 has the four-colour palette whatever the order of c0 and c1. Ends of 255 and 0 give 170 and
// 85 between them.
void Palette(uint16_t c0, uint16_t c1, Rgb out[4]) {
  out[0] = Expand565(c0);
  out[1] = Expand565(c1);
  out[2] = {(2 * out[0].r + out[1].r) / 3, (2 * out[0].g + out[1].g) / 3,
            (2 * out[0].b + out[1].b) / 3};
  out[3] = {(out[0].r + 2 * out[1].r) / 3, (out[0].g + 2 * out[1].g) / 3,
            (out[0].b + 2 * out[1].b) / 3};
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void EncodeBlock(const uint8_t px[16][4], uint8_t* block) {
  // Alpha: 4 bits per pixel, row by row, first pixel in the low nibble.
  for (int i = 0; i < 8; ++i) {
    // Rounds to the nearest of the 16 levels the decoder multiplies by 17: 8 gives 0, 9 gives 1,
    // 255 gives 15.
    int a0 = (px[2 * i][3] + 8) / 17, a1 = (px[2 * i + 1][3] + 8) / 17;
    block[i] = uint8_t(a0 | (a1 << 4));
  }
  // Colour: endpoints on the bounding box diagonal that follows the colours'
  // correlation, inset a little so that the extremes are not wasted.
  int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0}, mean[3] = {0, 0, 0};
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], int(px[i][c]));
      hi[c] = std::max(hi[c], int(px[i][c]));
      // This stays a sum of 16 pixels; the covariance below scales each pixel by 16 to match,
      // which avoids a rounding division.
      mean[c] += px[i][c];
    }
  int major = 0;
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > hi[major] - lo[major]) major = c;
  for (int c = 0; c < 3; ++c) {
    if (c == major) continue;
    long cov = 0;
    for (int i = 0; i < 16; ++i)
      cov += long(16 * px[i][c] - mean[c]) * long(16 * px[i][major] - mean[major]);
    // A negative covariance means this channel falls as the major one rises, so its ends trade
    // places. From pure blue to pure red, blue is the major channel and red is swapped.
    if (cov < 0) std::swap(lo[c], hi[c]);
  }
  int e0[3], e1[3];
  for (int c = 0; c < 3; ++c) {
    // For a swapped channel the inset is negative, so both ends still move inwards: hi 0 and lo
    // 255 give -15, hence 15 and 240.
    int inset = (hi[c] - lo[c]) / 16;
    e0[c] = hi[c] - inset;
    e1[c] = lo[c] + inset;
  }
  // Bytes are B, G, R.
  uint16_t c0 = Pack565(e0[2], e0[1], e0[0]), c1 = Pack565(e1[2], e1[1], e1[0]);
  // Any swap must precede the palette, since the indices refer to the ends in stored order.
  if (c0 < c1) std::swap(c0, c1);
  uint8_t* colour = block + 8;
  colour[0] = uint8_t(c0);
  colour[1] = uint8_t(c0 >> 8);
  colour[2] = uint8_t(c1);
  colour[3] = uint8_t(c1 >> 8);
  // The indices are ORed in below and need zeroed bytes. With equal ends they stay 0, which
  // selects c0 for all pixels.
  std::memset(colour + 4, 0, 4);
  if (c0 == c1) return;
  Rgb pal[4];
  Palette(c0, c1, pal);
  for (int i = 0; i < 16; ++i) {
    int best = 0, bestDist = 1 << 30;
    for (int k = 0; k < 4; ++k) {
      int dr = pal[k].r - px[i][2], dg = pal[k].g - px[i][1], db = pal[k].b - px[i][0];
      int d = dr * dr + dg * dg + db * db;
      if (d < bestDist) {
        bestDist = d;
        best = k;
      }
    }
    // Pixel 6 with index 3 sets bits 4 and 5 of the second index byte.
    colour[4 + i / 4] |= uint8_t(best << (2 * (i % 4)));
  }
}

}  // namespace

void DecodeDxt3(const uint8_t* blocks, uint32_t width, uint32_t height, uint8_t* bgra) {
  uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      const uint8_t* block = blocks + (size_t(by) * bw + bx) * 16;
      Rgb pal[4];
      Palette(Le16(block + 8), Le16(block + 10), pal);
      for (uint32_t y = 0; y < 4; ++y) {
        uint32_t py = by * 4 + y;
        // Blocks on the lower and right edges may reach past the image; those pixels are dropped,
        // not written.
        if (py >= height) break;
        uint16_t alphaRow = Le16(block + 2 * y);
        uint8_t indexRow = block[12 + y];
        for (uint32_t x = 0; x < 4; ++x) {
          uint32_t pxx = bx * 4 + x;
          if (pxx >= width) break;
          const Rgb& c = pal[(indexRow >> (2 * x)) & 3];
          uint8_t* out = bgra + (size_t(py) * width + pxx) * 4;
          out[0] = uint8_t(c.b);
          out[1] = uint8_t(c.g);
          out[2] = uint8_t(c.r);
          out[3] = uint8_t(((alphaRow >> (4 * x)) & 15) * 17);
        }
      }
    }
}

void EncodeDxt3(const uint8_t* bgra, uint32_t width, uint32_t height, uint8_t* blocks) {
  uint32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
  for (uint32_t by = 0; by < bh; ++by)
    for (uint32_t bx = 0; bx < bw; ++bx) {
      uint8_t px[16][4];
      for (uint32_t i = 0; i < 16; ++i) {
        // Repeats the last column and row into partial blocks, so the padding adds no new colours.
        // A zero width or height gives no blocks, so the subtraction never wraps.
        uint32_t x = std::min(bx * 4 + i % 4, width - 1), y = std::min(by * 4 + i / 4, height - 1);
        std::memcpy(px[i], bgra + (size_t(y) * width + x) * 4, 4);
      }
      EncodeBlock(px, blocks + (size_t(by) * bw + bx) * 16);
    }
}

}  // namespace assets
