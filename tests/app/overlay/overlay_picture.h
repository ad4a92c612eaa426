// What a back buffer with the status text must look like against the same
// scene without it: white on exactly the pixels the font lights, the scene
// at 40 % under the box elsewhere in the corner, and every pixel outside the
// box untouched. Shared by the tests on the OpenGL and Direct3D 8 devices.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/status_overlay.h"

namespace overlaytest {

struct PictureCheck {
  int outside = 0;  // pixels changed outside the box
  int wrong = 0;    // pixels in the box off their font or box colour
  int boxWidth = 0, boxHeight = 0;
};

// rgb(x, y) points at the red, green and blue bytes of a pixel.
using RgbAt = std::function<const uint8_t*(int x, int y)>;

inline PictureCheck CheckOverlayPicture(const std::vector<std::string>& lines, uint32_t width,
                                        uint32_t height, const RgbAt& before, const RgbAt& with) {
  PictureCheck r;
  const auto quads = app::LayOutStatus(lines, width, height);
  if (quads.empty()) return r;
  const app::OverlayQuad& box = quads[0];
  r.boxWidth = box.width;
  r.boxHeight = box.height;
  std::vector<bool> lit(size_t(width) * height, false);
  const auto atlas = app::BuildFontAtlas();
  for (size_t i = 1; i < quads.size(); ++i) {
    const app::OverlayQuad& q = quads[i];
    const int scale = q.width / q.texelWidth;
    for (int y = 0; y < q.height; ++y)
      for (int x = 0; x < q.width; ++x) {
        const int u = q.u + x / scale, v = q.v + y / scale;
        if (atlas[size_t(v) * app::kAtlasWidth + size_t(u)] >> 24)
          lit[size_t(q.y + y) * width + size_t(q.x + x)] = true;
      }
  }
  for (int y = 0; y < int(height); ++y)
    for (int x = 0; x < int(width); ++x) {
      const uint8_t* a = before(x, y);
      const uint8_t* b = with(x, y);
      if (x >= box.x + box.width || y >= box.y + box.height) {
        r.outside += std::memcmp(a, b, 3) != 0;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        const int want = lit[size_t(y) * width + size_t(x)] ? 255 : a[c] * 0x66 / 255;
        if (std::abs(int(b[c]) - want) > 2) {
          ++r.wrong;
          break;
        }
      }
    }
  return r;
}

}  // namespace overlaytest
