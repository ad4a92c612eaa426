// Icon 101 of the Windows program: a fish over waves on a rounded square of
// water, drawn on a 32-unit design grid at any size. The 16 and 32 pixel
// images are sampled once per pixel (crisp at the sizes they were drawn
// for), the larger ones 4 x 4 times so that curves stay smooth.
#include <cmath>

#include "gen.h"

namespace assetgen {
namespace {

struct Rgba {
  double r, g, b, a;
};

// Channels are whole numbers, halves to even, as the picture was first drawn.
Col MixWhole(Col a, Col b, double t) {
  return {std::nearbyint(Mix(a.r, b.r, t)), std::nearbyint(Mix(a.g, b.g, t)),
          std::nearbyint(Mix(a.b, b.b, t))};
}

// The picture at design point (u, v), y down, 0..32.
Rgba IconAt(double u, double v) {
  const double r = 6.0;
  const double cx = std::min(std::max(u, r), 32 - r);
  const double cy = std::min(std::max(v, r), 32 - r);
  const double d = std::hypot(u - cx, v - cy);
  if (d > r) return {0, 0, 0, 0};
  const double alpha = d > r - 1 ? std::trunc(255 * std::min(1.0, (r - d) * 1.5 + 0.2)) : 255;
  const Col light{0x71, 0xB9, 0xBE}, deep{0x46, 0x8E, 0x94};
  Col c = MixWhole(light, deep, Clamp01((v - 8) / 18));
  for (double base : {9.0, 26.0}) {  // two wave crests
    const double crest = base + 1.3 * std::sin(u * 0.55);
    if (std::fabs(v - crest) < 0.9) c = MixWhole(c, {235, 248, 250}, 0.75);
  }
  // The fish: an oval body, a forked tail, a stripe and an eye.
  const double bx = 14.5, by = 17.0;
  const double body = std::pow((u - bx) / 9.0, 2) + std::pow((v - by) / 5.2, 2);
  const double tail = u - 23.0;
  const bool inTail = tail >= 0 && tail <= 6.0 && std::fabs(v - by) <= 1.2 + tail * 0.85 &&
                      std::fabs(v - by) >= tail * 0.35 - 0.6;
  if (body <= 1.0 || inTail) {
    const Col orange{0xF2, 0x8A, 0x1C}, yellow{0xFF, 0xC8, 0x4A};
    c = MixWhole(yellow, orange, Clamp01((v - by + 5) / 10));
    if (body <= 1.0 && std::fabs(u - 16.5) < 0.8) c = MixWhole(c, {255, 255, 255}, 0.7);
    if (std::hypot(u - 8.8, v - 15.6) < 1.4) c = {20, 24, 28};
  }
  return {c.r, c.g, c.b, alpha};
}

void Put16(Bytes& b, uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }

// A 32-bit DIB as icons hold it: header with doubled height, BGRA rows
// bottom-up, then the AND mask (1 = transparent).
Bytes IconDib(const Image& img) {
  const int n = img.w;
  const size_t maskStride = size_t((n + 31) / 32) * 4;
  Bytes colour, mask;
  for (int y = n - 1; y >= 0; --y) {
    Bytes bits(maskStride, 0);
    for (int x = 0; x < n; ++x) {
      const uint8_t* p = img.At(x, y);
      colour.insert(colour.end(), {p[2], p[1], p[0], p[3]});
      if (p[3] == 0) bits[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    mask.insert(mask.end(), bits.begin(), bits.end());
  }
  Bytes b;
  Put32(b, 40), Put32(b, uint32_t(n)), Put32(b, uint32_t(2 * n));
  Put16(b, 1), Put16(b, 32);
  Put32(b, 0), Put32(b, uint32_t(colour.size() + mask.size()));
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  b.insert(b.end(), colour.begin(), colour.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

}  // namespace

Image MakeIconImage(int n) {
  Image img(n, n);
  const int s = n > 32 ? 4 : 1;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Averaged with premultiplied alpha: a transparent sample adds no colour.
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = 0; j < s; ++j)
        for (int i = 0; i < s; ++i) {
          const Rgba p = IconAt((x + (i + 0.5) / s) / n * 32.0, (y + (j + 0.5) / s) / n * 32.0);
          r += p.r * p.a, g += p.g * p.a, b += p.b * p.a, a += p.a;
        }
      uint8_t* out = img.At(x, y);
      out[3] = uint8_t(std::nearbyint(a / (s * s)));
      if (out[3] == 0) {
        out[0] = out[1] = out[2] = 0;
        continue;
      }
      out[0] = uint8_t(std::nearbyint(r / a));
      out[1] = uint8_t(std::nearbyint(g / a));
      out[2] = uint8_t(std::nearbyint(b / a));
    }
  return img;
}

Bytes MakeIconFile() {
  // Largest first; the 256 pixel image as PNG, which Explorer expects at that
  // size (and which keeps the file small).
  const int sizes[] = {256, 48, 32, 16};
  std::vector<Bytes> images;
  for (int n : sizes) {
    Image img = MakeIconImage(n);
    images.push_back(n >= 256 ? EncodePng(img) : IconDib(img));
    if (images.back().empty()) return {};
  }
  Bytes out;
  Put16(out, 0), Put16(out, 1), Put16(out, uint16_t(images.size()));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    const uint8_t side = sizes[i] >= 256 ? 0 : uint8_t(sizes[i]);  // 0 means 256
    out.insert(out.end(), {side, side, 0, 0});
    Put16(out, 1), Put16(out, 32);
    Put32(out, uint32_t(images[i].size())), Put32(out, offset);
    offset += uint32_t(images[i].size());
  }
  for (const Bytes& img : images) out.insert(out.end(), img.begin(), img.end());
  return out;
}

}  // namespace assetgen
