#include "render/water_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/renderer.h"

namespace render {

using core::Matrix;
using core::ToSingle;
using core::Vec3;
using core::Vec4;
using gfx::RenderState;
using gfx::TextureStageState;

namespace {

float gSmoothedStep = 0;
std::optional<double> gPhaseMoment;

constexpr float kPi = 3.1415927f;
constexpr double kFixedPointScale = 1556.48;  // 12 fractional bits per 2.6316 world units

// Grid widths are (n x 16) + 32 with n at most 8. Rows are worked in chunks of
// 16 columns so that the compiler vectorizes them without a remainder loop.
constexpr int kMaxWidth = 8 * 16 + 32, kChunk = 16;

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Nearest integer, ties to even, wrapped to 32 bits; only the low bits are
// ever used (the height maps wrap), and NaN or huge values give 0. Adding and
// removing 1.5 x 2^52 rounds a double to an integer in the default rounding
// mode without a library call.
int32_t RoundToFixed(float v) {
  const double d = double(v);
  if (!(std::fabs(d) < 0x1p50)) return 0;
  const double r = (d + 0x1.8p52) - 0x1.8p52;
  return int32_t(uint32_t(uint64_t(int64_t(r))));
}

// Interp(P, x, y, s), the 16 x 16 packet P magnified 2^s times with bilinear
// interpolation and wrap-around, repeats every n = 16 x 2^s cells. Each
// octave is therefore added on its own period only: out (n x n) = prev tiled
// twice each way + Interp, where prev (n/2 x n/2) already holds the finer
// octaves. The integer sums are exact, so grouping them this way gives the
// maps cell for cell. Within a cell both lerps use
// (e - f) p0 + f p1 = (p0 << s) + f (p1 - p0); down a packet row the vertical
// numerator grows by the same step per map row, so it is accumulated.
template <int S>
void MagnifyOnto(const int32_t (&p)[kPacketSize][kPacketSize],
                 const int32_t (&prev)[8 << S][8 << S], int32_t (&out)[16 << S][16 << S]) {
  constexpr int e = 1 << S, n = 16 << S, half = n / 2;
  int32_t rows[kPacketSize][n];
  for (int py = 0; py < kPacketSize; ++py) {
    for (int x0 = 0; x0 < kPacketSize; ++x0) {
      const int32_t p0 = p[py][x0], d = p[py][(x0 + 1) & 15] - p0;
      int32_t value = p0 << S;
      for (int fx = 0; fx < e; ++fx, value += d) rows[py][x0 * e + fx] = value;
    }
  }
  // Sixteen columns at a time, so that their numerators stay at hand down
  // the whole column.
  for (int x = 0; x < n; x += 16) {
    for (int py = 0; py < kPacketSize; ++py) {
      const int32_t* r0 = &rows[py][x];
      const int32_t* r1 = &rows[(py + 1) & 15][x];
      int32_t numerator[16], step[16];
      for (int k = 0; k < 16; ++k) {
        numerator[k] = r0[k] << S;
        step[k] = r1[k] - r0[k];
      }
      for (int fy = 0; fy < e; ++fy) {
        const int y = py * e + fy;
        const int32_t* finer = &prev[y & (half - 1)][x & (half - 1)];
        int32_t* cells = &out[y][x];
        for (int k = 0; k < 16; ++k) {
          cells[k] = finer[k] + (numerator[k] >> (2 * S));
          numerator[k] += step[k];
        }
      }
    }
  }
}

// (a (4096 - f) + b f) >> 12 == a + (((b - a) f) >> 12): 4096 a leaves the
// floor division whole. Map values stay far below 2^18, so nothing overflows.
inline int32_t Lerp12(int32_t a, int32_t b, int32_t f) { return a + (((b - a) * f) >> 12); }

inline int32_t Bilinear(const int32_t (&map)[kMapSize][kMapSize], int32_t a, int32_t b) {
  const int x0 = (a >> 12) & 127, x1 = (x0 + 1) & 127, fx = a & 4095;
  const int y0 = (b >> 12) & 127, y1 = (y0 + 1) & 127, fy = b & 4095;
  const int32_t* r0 = map[y0];
  const int32_t* r1 = map[y1];
  return Lerp12(Lerp12(r0[x0], r0[x1], fx), Lerp12(r1[x0], r1[x1], fx), fy);
}

// Both maps at the fixed-point position (a, b); map 1 at 16 times the scale.
inline int32_t NoiseSum(const int32_t (&maps)[2][kMapSize][kMapSize], int32_t a, int32_t b) {
  return Bilinear(maps[0], a, b) +
         Bilinear(maps[1], int32_t(uint32_t(a) << 4), int32_t(uint32_t(b) << 4));
}

using MapQuad = WaterSurface::MapQuad;

// One map narrowed; returns a nonzero bit for any value not in
// [-2^14, 2^14), beyond which a difference of two no longer fits in 16 bits.
// Noise maps stay within about +-15.5k.
uint32_t Narrow(const int32_t (&map)[kMapSize][kMapSize],
                int16_t (&out)[kMapSize][WaterSurface::kNarrowPitch]) {
  uint32_t outside = 0;
  for (int y = 0; y < kMapSize; ++y) {
    for (int x = 0; x < kMapSize; ++x) {
      outside |= uint32_t(map[y][x] + 16384) >> 15;
      out[y][x] = int16_t(map[y][x]);
    }
    out[y][kMapSize] = out[y][0];
  }
  return outside;
}

// The horizontal weights (4096 - f, f) of a lookup as two 16-bit halves, low
// first, the layout of a map quad's pairs.
inline uint32_t Weights(int32_t f) { return uint32_t(4096 - f) | uint32_t(f) << 16; }

// Bilinear for four lookups from their quads and weights, that is
// (p0 (4096 - f) + p1 f) >> 12 three times each. With SSE2 each pair of
// products and its sum is one exact 16-bit multiply-add; otherwise the same
// sums as Lerp12 with 16-bit values.
#if defined(__SSE2__)
inline void Bilinear4(const MapQuad* q, const uint32_t* wx, const uint32_t* wy, int32_t* out) {
  const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wx));
  const __m128i q01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i q23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 2));
  // (upper, lower) row values of each lookup; they lie between map values,
  // so packing them back to 16 bits never saturates.
  const __m128i rows01 = _mm_srai_epi32(_mm_madd_epi16(q01, _mm_unpacklo_epi32(w, w)), 12);
  const __m128i rows23 = _mm_srai_epi32(_mm_madd_epi16(q23, _mm_unpackhi_epi32(w, w)), 12);
  const __m128i rows = _mm_packs_epi32(rows01, rows23);
  const __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wy));
  const __m128i sums = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(out)),
                                     _mm_srai_epi32(_mm_madd_epi16(rows, wv), 12));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sums);
}
#else
inline int32_t Lerp16(int32_t a, int32_t b, uint32_t weights) {
  return a + ((int32_t(int16_t(b - a)) * int32_t(weights >> 16)) >> 12);
}

inline void Bilinear4(const MapQuad* q, const uint32_t* wx, const uint32_t* wy, int32_t* out) {
  for (int k = 0; k < 4; ++k) {
    const int16_t* v = q[k].v;
    out[k] += Lerp16(Lerp16(v[0], v[1], wx[k]), Lerp16(v[2], v[3], wx[k]), wy[k]);
  }
}
#endif

float NoiseHeight(int32_t sum, float heightScale, float level) {
  return ToSingle(double(float(sum)) * 0.9) * heightScale + level;
}

float ScaleToFixed(float v) { return ToSingle(double(v) * kFixedPointScale); }

// RoundToFixed for a whole row (a multiple of kChunk values) without a
// branch, so that it vectorizes: for |d| < 2^51 the low 32 bits of
// d + 1.5 x 2^52 are d rounded (ties to even) and wrapped to 32 bits. The
// range is tested on the float's bits, which also sends NaN to 0.
void RoundRowToFixed(const float* in, int32_t* out, int count) {
  for (int c = 0; c < count; c += kChunk) {
    for (int k = 0; k < kChunk; ++k) {
      const float v = ScaleToFixed(in[c + k]);
      const uint32_t inRange = 0u - uint32_t((FloatBits(v) & 0x7FFFFFFFu) < 0x58800000u);
      const double shifted = double(v) + 0x1.8p52;
      uint64_t bits;
      std::memcpy(&bits, &shifted, sizeof bits);
      out[c + k] = int32_t(uint32_t(bits) & inRange);
    }
  }
}

}  // namespace

float WaterSmoothedStep() { return gSmoothedStep; }
void SetWaterSmoothedStep(float step) { gSmoothedStep = step; }
void SetWaterPhaseMoment(std::optional<double> seconds) { gPhaseMoment = seconds; }
std::optional<double> WaterPhaseMoment() { return gPhaseMoment; }

float FastInverseSqrt(float x) {
  const uint32_t bits = (0xBE800000u - FloatBits(x)) >> 1;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.47f - 0.47f * x * y * y);
}

std::unique_ptr<WaterSurface> CreateWaterSurface(gfx::Device* device, int32_t quality,
                                                 int32_t calmness) {
  auto water = std::make_unique<WaterSurface>();
  WaterSurface& w = *water;
  w.lastTime = core::TimeGetTime();
  const int32_t n = std::clamp(quality - 1, 0, 8);
  w.width = n * 16 + 32;
  w.height = 2 * w.width;
  w.heightScale = 1.0f / float((160 - calmness) * 20);

  const uint32_t vertexCount = uint32_t(w.width * w.height);
  w.vertices.assign(vertexCount, WaterVertex{0, 0, 0, 0, 1, 0, w.colour});
  w.planeX.assign(vertexCount, 0.0f);
  w.planeY.assign(vertexCount, 0.0f);
  w.planeZ.assign(vertexCount, 0.0f);
  if (device && SUCCEEDED(device->CreateVertexBuffer(vertexCount * sizeof(WaterVertex),
                                                     gfx::Usage::DYNAMIC, kWaterFvf,
                                                     gfx::Pool::DEFAULT, w.vertexBuffer.Put()))) {
    uint8_t* data = nullptr;
    if (SUCCEEDED(w.vertexBuffer->Lock(0, 0, &data, gfx::LockFlags::DISCARD)) && data) {
      std::memcpy(data, w.vertices.data(), vertexCount * sizeof(WaterVertex));
      w.vertexBuffer->Unlock();
    }
  }

  // Random values in [-2, 2], then each slice smoothed with a wrapped 3 x 3
  // kernel (centre 6, neighbours 1) into 2.14 fixed point.
  std::vector<float> t(kNoiseSlices * kPacketSize * kPacketSize);
  for (float& value : t)
    value = ToSingle((double(ToSingle(core::CrtRand() / 32767.0)) - 0.5) * 4.0);
  for (int s = 0; s < kNoiseSlices; ++s) {
    const float* slice = &t[size_t(s) * 256];
    auto at = [slice](int y, int x) { return double(slice[(y & 15) * 16 + (x & 15)]); };
    for (int y = 0; y < kPacketSize; ++y) {
      for (int x = 0; x < kPacketSize; ++x) {
        const double sum = at(y - 1, x - 1) + at(y - 1, x) + at(y - 1, x + 1) + at(y, x - 1) +
                           6 * at(y, x) + at(y, x + 1) + at(y + 1, x - 1) + at(y + 1, x) +
                           at(y + 1, x + 1);
        const float smoothed = ToSingle(sum * double(0.071428575f));
        const float fixed = ToSingle(double(smoothed) * 16384.0);
        w.noiseTable[s][y][x] = int32_t(std::nearbyint(fixed));
      }
    }
  }

  const uint32_t indexCount = 6 * uint32_t(w.width - 1) * uint32_t(w.height - 1);
  if (device && SUCCEEDED(device->CreateIndexBuffer(indexCount * sizeof(uint16_t),
                                                    gfx::Usage::WRITEONLY, gfx::Format::INDEX16,
                                                    gfx::Pool::MANAGED, w.indexBuffer.Put()))) {
    uint8_t* data = nullptr;
    if (SUCCEEDED(w.indexBuffer->Lock(0, 0, &data, 0)) && data) {
      auto* out = reinterpret_cast<uint16_t*>(data);
      const int W = w.width;
      for (int r = 0; r + 1 < w.height; ++r) {
        for (int j = 0; j + 1 < W; ++j) {
          const uint16_t tri[6] = {uint16_t(r * W + j),       uint16_t(r * W + j + 1),
                                   uint16_t((r + 1) * W + j), uint16_t((r + 1) * W + j),
                                   uint16_t(r * W + j + 1),   uint16_t((r + 1) * W + j + 1)};
          std::memcpy(out, tri, sizeof tri);
          out += 6;
        }
      }
      w.indexBuffer->Unlock();
    }
  }
  return water;
}

void WaterSurface::SetupWaterMaterial(gfx::Device* device) {
  if (!device) return;
  gfx::Material material{};
  material.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
  material.Power = 100;
  device->SetMaterial(&material);
}

void WaterSurface::AdvancePhase() {
  const uint32_t now = core::TimeGetTime();
  const uint32_t dt = now - lastTime;
  lastTime = now;
  if (gPhaseMoment) {
    // The smoothed step's steady state: animationSpeed * 0.001 per millisecond.
    phase = ToSingle(double(animationSpeed) * *gPhaseMoment);
    return;
  }
  gSmoothedStep = ToSingle(double(gSmoothedStep) * 0.99 +
                           double(animationSpeed) * 0.001 * double(dt) * 0.01);
  phase += gSmoothedStep;
}

void WaterSurface::AnimateNoise() {
  octaves = kOctaves;
  float weightSum = 0;
  for (int i = 0; i < kOctaves; ++i) {
    octaveWeights[i] = std::ldexp(1.0f, -i);
    weightSum += octaveWeights[i];
  }
  for (float& wi : octaveWeights) wi /= weightSum;
  AdvancePhase();

  float m = 1.0f;
  for (int i = 0; i < kOctaves; ++i) {
    const float v = phase * m;
    float whole;
    const float f = std::modf(v, &whole);
    // Only G mod 256 is used; fmod keeps it exact for any float.
    const int32_t g = int32_t(std::fmod(double(whole), 256.0));
    const float base = octaveWeights[i] * 16384.0f;
    auto sliceWeight = [base](float t) {
      const double s = core::Sin(t);
      return int32_t(std::nearbyint(ToSingle(double(base) * (s * s / 1.5))));
    };
    const int32_t a = sliceWeight((f + 2.0f) * kPi / 3.0f);
    const int32_t b = sliceWeight((f + 1.0f) * kPi / 3.0f);
    const int32_t c = sliceWeight(f * kPi / 3.0f);
    const int32_t* s0 = &noiseTable[g & 255][0][0];
    const int32_t* s1 = &noiseTable[(g + 1) & 255][0][0];
    const int32_t* s2 = &noiseTable[(g + 2) & 255][0][0];
    int32_t* packet = &octavePackets[i][0][0];
    for (int k = 0; k < kPacketSize * kPacketSize; ++k)
      packet[k] = ((s0[k] * a) >> 15) + ((s2[k] * c) >> 15) + ((s1[k] * b) >> 15);
    m *= 1.27f;
  }

  // Map g / 4 = octave g + 3 tiled + octaves g + 2, g + 1, g magnified 2, 4, 8 times.
  int32_t tile32[32][32], tile64[64][64];
  for (int g = 0; g <= 4; g += 4) {
    MagnifyOnto<1>(octavePackets[g + 2], octavePackets[g + 3], tile32);
    MagnifyOnto<2>(octavePackets[g + 1], tile32, tile64);
    MagnifyOnto<3>(octavePackets[g], tile64, heightMaps[g / 4]);
  }
  narrowFit = (Narrow(heightMaps[0], narrowMaps[0]) | Narrow(heightMaps[1], narrowMaps[1])) == 0;
}

float WaterSurface::HeightAt(float x, float z) const {
  const int32_t a = RoundToFixed(ScaleToFixed(x));
  const int32_t b = RoundToFixed(ScaleToFixed(z));
  return NoiseHeight(NoiseSum(heightMaps, a, b), heightScale, level);
}

bool WaterSurface::ComputeProjector(const Matrix& view, const Matrix& projection) {
  const Vec3 up{0, 1, 0};
  const core::Plane upper = core::PlaneFromPointNormal({0, level + 3, 0}, up);
  const core::Plane lower = core::PlaneFromPointNormal({0, level - 3, 0}, up);
  Matrix inverse;
  if (!core::Inverse(core::Multiply(view, projection), &inverse)) return false;

  Vec3 corners[8];
  for (int k = 0; k < 8; ++k) {
    const Vec3 p{(k & 1) ? 1.0f : -1.0f, (k & 2) ? 1.0f : -1.0f, (k & 4) ? 1.0f : -1.0f};
    corners[k] = core::Vec3TransformCoord(p, inverse);
  }
  static constexpr int kEdges[12][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}, {0, 4}, {2, 6},
                                        {3, 7}, {1, 5}, {4, 6}, {4, 5}, {5, 7}, {6, 7}};
  Vec3 points[12 * 2 + 8];
  int count = 0;
  for (const auto& edge : kEdges) {
    const Vec3& a = corners[edge[0]];
    const Vec3& b = corners[edge[1]];
    for (const core::Plane* plane : {&upper, &lower}) {
      if (core::PlaneDotCoord(*plane, a) / core::PlaneDotCoord(*plane, b) < 0) {
        Vec3 hit;
        if (core::PlaneIntersectLine(*plane, a, b, &hit)) points[count++] = hit;
      }
    }
  }
  for (const Vec3& c : corners)
    if (core::PlaneDotCoord(upper, c) / core::PlaneDotCoord(lower, c) < 0) points[count++] = c;
  if (count == 0) return false;

  float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
  for (int k = 0; k < count; ++k) {
    Vec3 p = core::Subtract(points[k], core::Scale(up, core::Dot(points[k], up)));
    p = core::Vec3TransformCoord(core::Vec3TransformCoord(p, view), projection);
    if (k == 0 || p.x < xMin) xMin = p.x;
    if (k == 0 || p.x > xMax) xMax = p.x;
    if (k == 0 || p.y < yMin) yMin = p.y;
    if (k == 0 || p.y > yMax) yMax = p.y;
  }
  Matrix range = core::Identity();
  range(0, 0) = xMax - xMin;
  range(0, 3) = xMin;
  range(1, 1) = yMax - yMin;
  range(1, 3) = yMin;
  projector = core::Multiply(core::Transpose(range), inverse);
  return true;
}

Vec4 WaterSurface::GridCorner(float u, float v) const {
  const Vec4 p0 = core::Vec4Transform({u, v, -1, 1}, projector);
  const Vec4 p1 = core::Vec4Transform({u, v, 1, 1}, projector);
  const float t = -p0.y / (p1.y - p0.y);
  return {p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z),
          p0.w + t * (p1.w - p0.w)};
}

// Grids made by CreateWaterSurface always fit the row buffers; anything else
// is left alone rather than overrun them.
bool WaterSurface::RowsFit() const {
  const size_t count = size_t(width) * size_t(std::max(height, 0));
  return width >= kChunk && width <= kMaxWidth && width % kChunk == 0 && height >= 2 &&
         vertices.size() == count && planeX.size() == count && planeY.size() == count &&
         planeZ.size() == count;
}

void WaterSurface::FillGrid() {
  gridCorners[0] = GridCorner(0, 0);
  gridCorners[1] = GridCorner(1, 0);
  gridCorners[2] = GridCorner(0, farEdge);
  gridCorners[3] = GridCorner(1, farEdge);
  const Vec4& g0 = gridCorners[0];
  const Vec4& g1 = gridCorners[1];
  const Vec4& g2 = gridCorners[2];
  const Vec4& g3 = gridCorners[3];
  if (!RowsFit()) return;
  const int W = width;
  const float du = 1.0f / float(W - 1);
  const float dv = 1.0f / float(height - 1);

  // a = G0 + u (G1 - G0) and b = G2 + u (G3 - G2) depend on the column only.
  float ax[kMaxWidth], bx[kMaxWidth], az[kMaxWidth], bz[kMaxWidth], aw[kMaxWidth], bw[kMaxWidth];
  float u = 0;
  for (int i = 0; i < W; ++i) {
    ax[i] = g0.x + u * (g1.x - g0.x);
    bx[i] = g2.x + u * (g3.x - g2.x);
    az[i] = g0.z + u * (g1.z - g0.z);
    bz[i] = g2.z + u * (g3.z - g2.z);
    aw[i] = g0.w + u * (g1.w - g0.w);
    bw[i] = g2.w + u * (g3.w - g2.w);
    u += du;
  }

  float xs[kMaxWidth], ys[kMaxWidth], zs[kMaxWidth];
  int32_t as[kMaxWidth], bs[kMaxWidth];
  float v = 0;
  for (int j = 0; j < height; ++j) {
    for (int c = 0; c < W; c += kChunk) {
      for (int k = 0; k < kChunk; ++k) {
        const int i = c + k;
        const float hx = ax[i] * (1 - v) + v * bx[i];
        const float hz = az[i] * (1 - v) + v * bz[i];
        const float hw = aw[i] * (1 - v) + v * bw[i];
        const float reciprocal = 1.0f / hw;
        xs[i] = hx * reciprocal;
        zs[i] = hz * reciprocal;
      }
    }
    RoundRowToFixed(xs, as, W);
    RoundRowToFixed(zs, bs, W);
    int32_t sums[kMaxWidth];
    if (narrowFit) {
      // Offsets and weights in chunks, then only the loads are scalar, then
      // the interpolation four at a time. Map 1 at 16 times the scale takes
      // bits 8 to 14 of the position as its cell and bits 0 to 7 as fraction.
      constexpr int P = kNarrowPitch;
      int32_t top0[kMaxWidth], bottom0[kMaxWidth], top1[kMaxWidth], bottom1[kMaxWidth];
      uint32_t wx0[kMaxWidth], wy0[kMaxWidth], wx1[kMaxWidth], wy1[kMaxWidth];
      for (int c = 0; c < W; c += kChunk) {
        for (int k = 0; k < kChunk; ++k) {
          const int32_t a = as[c + k], b = bs[c + k];
          const int32_t x0 = (a >> 12) & 127, y0 = (b >> 12) & 127;
          const int32_t x1 = (a >> 8) & 127, y1 = (b >> 8) & 127;
          top0[c + k] = y0 * P + x0;
          bottom0[c + k] = ((y0 + 1) & 127) * P + x0;
          top1[c + k] = y1 * P + x1;
          bottom1[c + k] = ((y1 + 1) & 127) * P + x1;
          wx0[c + k] = Weights(a & 4095);
          wy0[c + k] = Weights(b & 4095);
          wx1[c + k] = Weights((a & 255) << 4);
          wy1[c + k] = Weights((b & 255) << 4);
        }
      }
      const int16_t* map0 = &narrowMaps[0][0][0];
      const int16_t* map1 = &narrowMaps[1][0][0];
      MapQuad q0[kMaxWidth], q1[kMaxWidth];
      for (int i = 0; i < W; ++i) {
        std::memcpy(&q0[i].v[0], map0 + top0[i], 2 * sizeof(int16_t));
        std::memcpy(&q0[i].v[2], map0 + bottom0[i], 2 * sizeof(int16_t));
        std::memcpy(&q1[i].v[0], map1 + top1[i], 2 * sizeof(int16_t));
        std::memcpy(&q1[i].v[2], map1 + bottom1[i], 2 * sizeof(int16_t));
      }
      for (int i = 0; i < W; ++i) sums[i] = 0;
      for (int i = 0; i < W; i += 4) {
        Bilinear4(&q0[i], &wx0[i], &wy0[i], &sums[i]);
        Bilinear4(&q1[i], &wx1[i], &wy1[i], &sums[i]);
      }
    } else {
      for (int i = 0; i < W; ++i) sums[i] = NoiseSum(heightMaps, as[i], bs[i]);
    }
    for (int c = 0; c < W; c += kChunk)
      for (int k = 0; k < kChunk; ++k) ys[c + k] = NoiseHeight(sums[c + k], heightScale, level);

    const size_t first = size_t(j) * W;
    std::memcpy(&planeX[first], xs, W * sizeof(float));
    std::memcpy(&planeY[first], ys, W * sizeof(float));
    std::memcpy(&planeZ[first], zs, W * sizeof(float));
    v += dv;
  }
}

// Works on the positions of the last FillGrid, kept plane by plane, and
// writes each vertex once, position and normal together.
void WaterSurface::ComputeNormals() {
  if (!RowsFit()) return;
  const int W = width;
  float nxs[kMaxWidth], nys[kMaxWidth], nzs[kMaxWidth];
  for (int i = 0; i < height; ++i) {
    const size_t first = size_t(i) * W;
    const float* x = &planeX[first];
    const float* y = &planeY[first];
    const float* z = &planeZ[first];
    WaterVertex* out = &vertices[first];
    if (i == 0 || i + 1 == height) {
      for (int j = 0; j < W; ++j) {
        out[j].x = x[j];
        out[j].y = y[j];
        out[j].z = z[j];
      }
      continue;
    }
    const float rx = x[2] - x[0];
    const float rz = z[2] - z[0];
    // Whole chunks from column 0: columns 0 and W - 1 read the neighbouring
    // rows' ends, which exist for inner rows, and are then replaced.
    for (int c = 0; c < W; c += kChunk) {
      for (int k = 0; k < kChunk; ++k) {
        const int j = c + k;
        const float ry = y[j + 1] - y[j - 1];
        const float cx = x[j + W] - x[j - W];
        const float cy = y[j + W] - y[j - W];
        const float cz = z[j + W] - z[j - W];
        const float nx = cz * ry - cy * rz;
        const float ny = cx * rz - cz * rx;
        const float nz = cy * rx - cx * ry;
        const float s = FastInverseSqrt(nx * nx + ny * ny + nz * nz);
        nxs[j] = nx * s;
        nys[j] = ny * s;
        nzs[j] = nz * s;
      }
    }
    // The border columns keep the upward normal of construction.
    for (int j : {0, W - 1}) nxs[j] = 0, nys[j] = 1, nzs[j] = 0;
    // Position and normal as one 24-byte store; the colour stays.
    for (int j = 0; j < W; ++j) {
      const float v[6] = {x[j], y[j], z[j], nxs[j], nys[j], nzs[j]};
      std::memcpy(&out[j].x, v, sizeof v);
    }
  }
}

void WaterSurface::UpdateWaterSurface(const Matrix& view, const Matrix& projection) {
  AnimateNoise();
  // Out of view: the buffer keeps the previous frame's surface.
  if (!ComputeProjector(view, projection)) return;
  FillGrid();
  ComputeNormals();
  if (!vertexBuffer) return;
  uint8_t* data = nullptr;
  if (SUCCEEDED(vertexBuffer->Lock(0, 0, &data, 0)) && data) {
    // In pieces smaller than the size at which memcpy turns to `rep movsb`:
    // on some AMD processors that is several times slower whenever source
    // and destination differ in alignment within a cache line.
    constexpr size_t kPiece = 2048;
    const auto* source = reinterpret_cast<const uint8_t*>(vertices.data());
    const size_t size = vertices.size() * sizeof(WaterVertex);
    for (size_t offset = 0; offset < size; offset += kPiece)
      std::memcpy(data + offset, source + offset, std::min(kPiece, size - offset));
    vertexBuffer->Unlock();
  }
}

bool WaterSurface::DrawWaterGeometry(gfx::Device* device) {
  if (!device) return true;
  if (!vertexBuffer || !indexBuffer) return true;  // a failed buffer: no surface this frame
  device->SetStreamSource(0, vertexBuffer.Get(), sizeof(WaterVertex));
  device->SetIndices(indexBuffer.Get(), 0);
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, uint32_t(width * height), 0,
                               2 * uint32_t(width - 1) * uint32_t(height - 1));
  return true;
}

void Renderer::DrawWaterPass(WaterSurface* water, gfx::CubeTexture* environmentCube) {
  if (!device) return;
  // Camera-space reflection vectors back to world axes, z flipped for the cube.
  Matrix inverse = core::Identity();
  core::Inverse(view, &inverse);
  inverse(3, 0) = inverse(3, 1) = inverse(3, 2) = 0;
  const Matrix textureMatrix = core::Multiply(inverse, core::Scaling(1, 1, -1));
  const Matrix identity = core::Identity();

  device->SetTransform(gfx::TransformState::WORLD, &identity);
  device->SetVertexShader(kWaterFvf);
  device->SetRenderState(RenderState::SPECULARENABLE, 1);
  device->SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::BLENDDIFFUSEALPHA);
  device->SetTextureStageState(0, TextureStageState::COLORARG1, gfx::TA::TEXTURE);
  device->SetTextureStageState(0, TextureStageState::COLORARG2, gfx::TA::DIFFUSE);
  device->SetTextureStageState(0, TextureStageState::ALPHAOP, gfx::TOP::SELECTARG2);
  device->SetTextureStageState(0, TextureStageState::ALPHAARG2, gfx::TA::DIFFUSE);
  device->SetTexture(0, environmentCube);
  // The sky's 128-texel faces are almost always magnified on the water.
  UsePassMips(gfx::PassMip::kNone);
  device->SetTransform(gfx::TransformState::TEXTURE0, &textureMatrix);
  device->SetTextureStageState(0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::COUNT3);
  device->SetTextureStageState(0, TextureStageState::TEXCOORDINDEX,
                               gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR);
  device->SetTextureStageState(1, TextureStageState::COLOROP, gfx::TOP::DISABLE);
  device->SetTextureStageState(1, TextureStageState::ALPHAOP, gfx::TOP::DISABLE);
  device->SetRenderState(RenderState::FOGCOLOR, lightColour);
  device->SetRenderState(RenderState::FOGVERTEXMODE, gfx::FOG::LINEAR);
  device->SetRenderState(RenderState::RANGEFOGENABLE, 1);
  device->SetRenderState(RenderState::FOGSTART, FloatBits(0.5f));
  device->SetRenderState(RenderState::FOGEND, FloatBits(60.0f));
  if (water) water->DrawWaterGeometry(device.Get());
  device->SetRenderState(RenderState::FOGCOLOR, deepColour);
  device->SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::MODULATE);
  device->SetTextureStageState(0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::DISABLE);
  device->SetTextureStageState(0, TextureStageState::TEXCOORDINDEX, 0);
  device->SetRenderState(RenderState::FOGVERTEXMODE, gfx::FOG::NONE);
}

}  // namespace render
