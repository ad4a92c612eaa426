// The sea grass's cut-out: rectangles of the plant texture that hold every
// texel the device can sample with alpha above 0. Drawn instead of the whole
// quad, they leave every blended pixel as it was and skip the empty ones.
#include <algorithm>
#include <cstddef>

#include "gen.h"

namespace assetgen {

std::vector<CutoutRect> CutoutRects(const Image& img, int margin, int cell) {
  std::vector<CutoutRect> rects;
  if (img.w <= 0 || img.h <= 0 || cell <= 0) return rects;
  const int cols = (img.w + cell - 1) / cell, rows = (img.h + cell - 1) / cell;
  // A cell is kept when a texel with alpha lies within the margin of it:
  // bilinear filtering and the coarser mip levels spread alpha that far.
  std::vector<uint8_t> keep(size_t(cols) * size_t(rows), 0);
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      if (img.At(x, y)[3] == 0) continue;
      const int c0 = std::max(0, (x - margin) / cell), c1 = std::min(cols - 1, (x + margin) / cell);
      const int r0 = std::max(0, (y - margin) / cell), r1 = std::min(rows - 1, (y + margin) / cell);
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) keep[size_t(r) * size_t(cols) + size_t(c)] = 1;
    }
  // The quad's top and bottom edges cross texels with alpha, and they lie
  // level on the screen, along rows of pixel centres: drawn in parts, whose
  // ends the vertex stage rounds, an edge could move a centre on it to the
  // other side. So an edge row reached is kept whole, one piece with the
  // quad's edge as its own.
  auto kept = [&](int r, int c) { return keep[size_t(r) * size_t(cols) + size_t(c)] != 0; };
  for (int r : {0, rows - 1})
    for (int c = 0; c < cols; ++c)
      if (kept(r, c)) {
        std::fill_n(keep.begin() + std::ptrdiff_t(r) * cols, cols, uint8_t(1));
        break;
      }
  // Runs of kept cells per row; a run the row above had with the same ends
  // grows downwards instead of starting a rectangle.
  std::vector<size_t> open;  // rects ending at the previous row
  for (int r = 0; r < rows; ++r) {
    std::vector<size_t> now;
    for (int c = 0; c < cols;) {
      if (!keep[size_t(r) * size_t(cols) + size_t(c)]) {
        ++c;
        continue;
      }
      int e = c;
      while (e < cols && keep[size_t(r) * size_t(cols) + size_t(e)]) ++e;
      const int x0 = c * cell, x1 = std::min(img.w, e * cell);
      const int y0 = r * cell, y1 = std::min(img.h, (r + 1) * cell);
      auto grown = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return rects[i].x0 == x0 && rects[i].x1 == x1;
      });
      if (grown != open.end()) {
        rects[*grown].y1 = uint16_t(y1);
        now.push_back(*grown);
      } else {
        rects.push_back({uint16_t(x0), uint16_t(y0), uint16_t(x1), uint16_t(y1)});
        now.push_back(rects.size() - 1);
      }
      c = e;
    }
    open = std::move(now);
  }
  return rects;
}

CutoutMesh TriangulateCutout(const std::vector<CutoutRect>& rects, int lo, int hi) {
  CutoutMesh mesh;
  auto clampTo = [&](int v) { return uint16_t(std::clamp(v, lo, hi)); };
  for (const CutoutRect& r : rects) {
    const int x0 = clampTo(r.x0), x1 = clampTo(r.x1), y0 = clampTo(r.y0), y1 = clampTo(r.y1);
    if (x0 >= x1 || y0 >= y1) continue;
    // The rectangles meeting this one above and below share its edge in part:
    // their corners on it become vertices here too, so every shared edge is
    // the same pair of vertices on both sides (no T-junction for the
    // rasteriser to crack or to cover twice).
    std::vector<int> top{x0, x1}, bottom{x0, x1};
    for (const CutoutRect& o : rects) {
      const int ox0 = clampTo(o.x0), ox1 = clampTo(o.x1);
      const int oy0 = clampTo(o.y0), oy1 = clampTo(o.y1);
      if (ox0 >= ox1 || oy0 >= oy1) continue;
      for (int x : {ox0, ox1}) {
        if (x <= x0 || x >= x1) continue;
        if (oy1 == y0) top.push_back(x);
        if (oy0 == y1) bottom.push_back(x);
      }
    }
    for (std::vector<int>* chain : {&top, &bottom}) {
      std::sort(chain->begin(), chain->end());
      chain->erase(std::unique(chain->begin(), chain->end()), chain->end());
    }
    // A strip zipped between the two chains, left to right.
    const uint16_t firstTop = uint16_t(mesh.vertices.size());
    for (int x : top) mesh.vertices.push_back({uint16_t(x), uint16_t(y0)});
    const uint16_t firstBottom = uint16_t(mesh.vertices.size());
    for (int x : bottom) mesh.vertices.push_back({uint16_t(x), uint16_t(y1)});
    size_t t = 0, b = 0;
    while (t + 1 < top.size() || b + 1 < bottom.size()) {
      const bool advanceTop =
          b + 1 >= bottom.size() || (t + 1 < top.size() && top[t + 1] <= bottom[b + 1]);
      const uint16_t bt = uint16_t(firstBottom + b), tt = uint16_t(firstTop + t);
      if (advanceTop) {
        mesh.indices.insert(mesh.indices.end(), {bt, tt, uint16_t(tt + 1)});
        ++t;
      } else {
        mesh.indices.insert(mesh.indices.end(), {bt, tt, uint16_t(bt + 1)});
        ++b;
      }
    }
  }
  return mesh;
}

Bytes EncodeCutout(const CutoutMesh& mesh) {
  Bytes b;
  auto put = [&b](uint16_t v) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t(v >> 8));
  };
  put(uint16_t(mesh.vertices.size()));
  for (const auto& v : mesh.vertices) put(v.x), put(v.y);
  put(uint16_t(mesh.indices.size()));
  for (uint16_t i : mesh.indices) put(i);
  return b;
}

Bytes MakeSeaGrassCutout() {
  const Image grass = DecodeDxt3(EncodeDdsDxt3(MakeSeaGrass()));
  // The plant quad spans texels 1 ... 255 (half a texel inside each edge).
  return EncodeCutout(
      TriangulateCutout(CutoutRects(grass, kCutoutMargin, kCutoutCell), 1, grass.w - 1));
}

}  // namespace assetgen
