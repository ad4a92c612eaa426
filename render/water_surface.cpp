#include "render/water_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/clock.h"
#include "core/crt_rand.h"
#include "gfx/current.h"
#include "render/renderer.h"
#include "scene/camera.h"

namespace render {

using core::Matrix;
using core::ToSingle;
using core::Vec3;
using core::Vec4;
using gfx::RenderState;
using gfx::TextureStageState;

namespace {

float gSmoothedStep = 0;

constexpr float kPi = 3.1415927f;
constexpr double kFixedPointScale = 1556.48;  // 12 fractional bits per 2.6316 world units

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Nearest integer, ties to even, wrapped to 32 bits; only the low bits are
// ever used (the height maps wrap), and NaN or huge values give 0. Adding and
// removing 1.5 x 2^52 rounds a double to an integer in the default rounding
// mode without a library call (this runs twice per vertex).
int32_t RoundToFixed(float v) {
  const double d = double(v);
  if (!(std::fabs(d) < 0x1p50)) return 0;
  const double r = (d + 0x1.8p52) - 0x1.8p52;
  return int32_t(uint32_t(uint64_t(int64_t(r))));
}

// Adds Interp(P, x, y, s) to every cell of a map: the 16 x 16 packet P
// magnified 2^s times with bilinear interpolation and wrap-around,
// result = ((e - fy)((e - fx) P[y0][x0] + fx P[y0][x1]) + fy((e - fx) P[y1][x0] + fx P[y1][x1])) >> 2s.
// The horizontal sums are worked out once per packet row; the numerator is
// the same exact integer as written cell by cell.
void AddMagnified(const int32_t (&p)[kPacketSize][kPacketSize], int s,
                  int32_t (&map)[kMapSize][kMapSize]) {
  const int e = 1 << s;
  int32_t rows[kPacketSize][kMapSize];
  for (int py = 0; py < kPacketSize; ++py) {
    for (int x = 0; x < kMapSize; ++x) {
      const int fx = x & (e - 1);
      const int x0 = (x >> s) & 15, x1 = (x0 + 1) & 15;
      rows[py][x] = (e - fx) * p[py][x0] + fx * p[py][x1];
    }
  }
  for (int y = 0; y < kMapSize; ++y) {
    const int fy = y & (e - 1);
    const int y0 = (y >> s) & 15, y1 = (y0 + 1) & 15;
    const int32_t* r0 = rows[y0];
    const int32_t* r1 = rows[y1];
    int32_t* out = map[y];
    for (int x = 0; x < kMapSize; ++x) out[x] += ((e - fy) * r0[x] + fy * r1[x]) >> (2 * s);
  }
}

inline int32_t Bilinear(const int32_t (&map)[kMapSize][kMapSize], int32_t a, int32_t b) {
  const int x0 = (a >> 12) & 127, x1 = (x0 + 1) & 127, fx = a & 4095;
  const int y0 = (b >> 12) & 127, y1 = (y0 + 1) & 127, fy = b & 4095;
  const int32_t top = (map[y0][x0] * (4096 - fx) + map[y0][x1] * fx) >> 12;
  const int32_t bottom = (map[y1][x0] * (4096 - fx) + map[y1][x1] * fx) >> 12;
  return (top * (4096 - fy) + bottom * fy) >> 12;
}

}  // namespace

float WaterSmoothedStep() { return gSmoothedStep; }
void SetWaterSmoothedStep(float step) { gSmoothedStep = step; }

float FastInverseSqrt(float x) {
  const uint32_t bits = (0xBE800000u - FloatBits(x)) >> 1;
  float y;
  std::memcpy(&y, &bits, sizeof y);
  return y * (1.47f - 0.47f * x * y * y);
}

WaterSurface::~WaterSurface() {
  gfx::SafeRelease(vertexBuffer);
  gfx::SafeRelease(indexBuffer);
}

std::unique_ptr<WaterSurface> CreateWaterSurface(int32_t quality, int32_t calmness) {
  auto water = std::make_unique<WaterSurface>();
  WaterSurface& w = *water;
  w.lastTime = core::TimeGetTime();
  const int32_t n = std::clamp(quality - 1, 0, 8);
  w.width = n * 16 + 32;
  w.height = 2 * w.width;
  w.heightScale = 1.0f / float((160 - calmness) * 20);

  const uint32_t vertexCount = uint32_t(w.width * w.height);
  w.vertices.assign(vertexCount, WaterVertex{0, 0, 0, 0, 1, 0, w.colour});
  gfx::Device* device = gfx::CurrentDevice();
  if (device && SUCCEEDED(device->CreateVertexBuffer(vertexCount * sizeof(WaterVertex),
                                                     gfx::Usage::DYNAMIC, kWaterFvf,
                                                     gfx::Pool::DEFAULT, &w.vertexBuffer))) {
    uint8_t* data = nullptr;
    if (SUCCEEDED(w.vertexBuffer->Lock(0, 0, &data, gfx::LockFlags::DISCARD)) && data) {
      std::memcpy(data, w.vertices.data(), vertexCount * sizeof(WaterVertex));
      w.vertexBuffer->Unlock();
    }
  } else {
    w.vertexBuffer = nullptr;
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
                                                    gfx::Pool::MANAGED, &w.indexBuffer))) {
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
  } else {
    w.indexBuffer = nullptr;
  }
  return water;
}

void WaterSurface::SetupWaterMaterial() {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return;
  gfx::Material material{};
  material.Specular = {0.5f, 0.5f, 0.5f, 1.0f};
  material.Power = 100;
  device->SetMaterial(&material);
}

void WaterSurface::AnimateNoise() {
  octaves = kOctaves;
  float weightSum = 0;
  for (int i = 0; i < kOctaves; ++i) {
    octaveWeights[i] = std::ldexp(1.0f, -i);
    weightSum += octaveWeights[i];
  }
  for (float& wi : octaveWeights) wi /= weightSum;

  const uint32_t now = core::TimeGetTime();
  const uint32_t dt = now - lastTime;
  lastTime = now;
  gSmoothedStep = ToSingle(double(gSmoothedStep) * 0.99 +
                           double(animationSpeed) * 0.001 * double(dt) * 0.01);
  phase += gSmoothedStep;

  float m = 1.0f;
  for (int i = 0; i < kOctaves; ++i) {
    const float v = phase * m;
    float whole;
    const float f = std::modf(v, &whole);
    // Only G mod 256 is used; fmod keeps it exact for any float.
    const int32_t g = int32_t(std::fmod(double(whole), 256.0));
    const float base = octaveWeights[i] * 16384.0f;
    auto sliceWeight = [base](float t) {
      const double s = std::sin(t);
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

  for (int g = 0; g <= 4; g += 4) {
    auto& map = heightMaps[g / 4];
    for (int y = 0; y < kMapSize; ++y)
      for (int x = 0; x < kMapSize; ++x) map[y][x] = octavePackets[g + 3][y & 15][x & 15];
    AddMagnified(octavePackets[g], 3, map);
    AddMagnified(octavePackets[g + 1], 2, map);
    AddMagnified(octavePackets[g + 2], 1, map);
  }
}

float WaterSurface::HeightAt(float x, float z) const {
  const int32_t a = RoundToFixed(ToSingle(double(x) * kFixedPointScale));
  const int32_t b = RoundToFixed(ToSingle(double(z) * kFixedPointScale));
  const int32_t sum = Bilinear(heightMaps[0], a, b) +
                      Bilinear(heightMaps[1], int32_t(uint32_t(a) << 4), int32_t(uint32_t(b) << 4));
  return ToSingle(double(float(sum)) * 0.9) * heightScale + level;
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

void WaterSurface::FillGrid() {
  gridCorners[0] = GridCorner(0, 0);
  gridCorners[1] = GridCorner(1, 0);
  gridCorners[2] = GridCorner(0, farEdge);
  gridCorners[3] = GridCorner(1, farEdge);
  const Vec4& g0 = gridCorners[0];
  const Vec4& g1 = gridCorners[1];
  const Vec4& g2 = gridCorners[2];
  const Vec4& g3 = gridCorners[3];
  const float du = 1.0f / float(width - 1);
  const float dv = 1.0f / float(height - 1);
  float v = 0;
  for (int j = 0; j < height; ++j) {
    float u = 0;
    for (int i = 0; i < width; ++i) {
      auto lerp = [u, v](float c0, float c1, float c2, float c3) {
        const float a = c0 + u * (c1 - c0);
        const float b = c2 + u * (c3 - c2);
        return a * (1 - v) + v * b;
      };
      const float hx = lerp(g0.x, g1.x, g2.x, g3.x);
      const float hz = lerp(g0.z, g1.z, g2.z, g3.z);
      const float hw = lerp(g0.w, g1.w, g2.w, g3.w);
      const float reciprocal = 1.0f / hw;
      WaterVertex& vertex = vertices[size_t(j) * width + i];
      vertex.x = hx * reciprocal;
      vertex.z = hz * reciprocal;
      vertex.y = HeightAt(vertex.x, vertex.z);
      u += du;
    }
    v += dv;
  }
}

void WaterSurface::ComputeNormals() {
  const int W = width;
  for (int i = 1; i + 1 < height; ++i) {
    const WaterVertex* row = &vertices[size_t(i) * W];
    const WaterVertex* above = row - W;
    const WaterVertex* below = row + W;
    const float rx = row[2].x - row[0].x;
    const float rz = row[2].z - row[0].z;
    for (int j = 1; j + 1 < W; ++j) {
      const float ry = row[j + 1].y - row[j - 1].y;
      const float cx = below[j].x - above[j].x;
      const float cy = below[j].y - above[j].y;
      const float cz = below[j].z - above[j].z;
      const float nx = cz * ry - cy * rz;
      const float ny = cx * rz - cz * rx;
      const float nz = cy * rx - cx * ry;
      const float s = FastInverseSqrt(nx * nx + ny * ny + nz * nz);
      WaterVertex& out = vertices[size_t(i) * W + j];
      out.nx = nx * s;
      out.ny = ny * s;
      out.nz = nz * s;
    }
  }
}

void WaterSurface::UpdateWaterSurface() {
  const scene::Camera* camera = scene::CurrentCamera();
  if (!camera) return;
  UpdateWaterSurface(camera->view, camera->projection);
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
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(WaterVertex));
    vertexBuffer->Unlock();
  }
}

bool WaterSurface::DrawWaterGeometry() {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return true;
  device->SetStreamSource(0, vertexBuffer, sizeof(WaterVertex));
  device->SetIndices(indexBuffer, 0);
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, uint32_t(width * height), 0,
                               2 * uint32_t(width - 1) * uint32_t(height - 1));
  return true;
}

void Renderer::DrawWaterPass(WaterSurface* water, gfx::CubeTexture* environmentCube) {
  gfx::Device* device = gfx::CurrentDevice();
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
  if (water) water->DrawWaterGeometry();
  device->SetRenderState(RenderState::FOGCOLOR, deepColour);
  device->SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::MODULATE);
  device->SetTextureStageState(0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::DISABLE);
  device->SetTextureStageState(0, TextureStageState::TEXCOORDINDEX, 0);
  device->SetRenderState(RenderState::FOGVERTEXMODE, gfx::FOG::NONE);
}

}  // namespace render
