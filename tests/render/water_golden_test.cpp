// The water surface's results pinned bit for bit: hashes of whole updates
// (vertices, device copy, packets, height maps) recorded once, and the
// straightforward per-vertex arithmetic kept here as a reference that the
// fast paths of the surface must reproduce exactly. The same hashes hold on
// both builds, so the surfaces of Linux and Windows are identical.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "tests/render/render_fixture.h"

namespace render_test {
namespace {

using render::WaterSurface;
using render::WaterVertex;

// The arithmetic as first written, one vertex at a time.
namespace reference {

int32_t RoundToFixed(float v) {
  const double d = double(v);
  if (!(std::fabs(d) < 0x1p50)) return 0;
  const double r = (d + 0x1.8p52) - 0x1.8p52;
  return int32_t(uint32_t(uint64_t(int64_t(r))));
}

int32_t Bilinear(const int32_t (&map)[128][128], int32_t a, int32_t b) {
  const int x0 = (a >> 12) & 127, x1 = (x0 + 1) & 127, fx = a & 4095;
  const int y0 = (b >> 12) & 127, y1 = (y0 + 1) & 127, fy = b & 4095;
  const int32_t top = (map[y0][x0] * (4096 - fx) + map[y0][x1] * fx) >> 12;
  const int32_t bottom = (map[y1][x0] * (4096 - fx) + map[y1][x1] * fx) >> 12;
  return (top * (4096 - fy) + bottom * fy) >> 12;
}

float HeightAt(const WaterSurface& w, float x, float z) {
  const int32_t a = RoundToFixed(float(double(x) * 1556.48));
  const int32_t b = RoundToFixed(float(double(z) * 1556.48));
  const int32_t sum = Bilinear(w.heightMaps[0], a, b) +
                      Bilinear(w.heightMaps[1], int32_t(uint32_t(a) << 4), int32_t(uint32_t(b) << 4));
  return float(double(float(sum)) * 0.9) * w.heightScale + w.level;
}

// Cell by cell as the maps are defined.
void HeightMaps(const WaterSurface& w, int32_t (&maps)[2][128][128]) {
  auto interp = [&](int octave, int x, int y, int s) {
    const auto& p = w.octavePackets[octave];
    const int e = 1 << s, fx = x % e, fy = y % e;
    const int x0 = (x >> s) % 16, x1 = (x0 + 1) % 16, y0 = (y >> s) % 16, y1 = (y0 + 1) % 16;
    return ((e - fy) * ((e - fx) * p[y0][x0] + fx * p[y0][x1]) +
            fy * ((e - fx) * p[y1][x0] + fx * p[y1][x1])) >> (2 * s);
  };
  for (int g : {0, 4})
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        maps[g / 4][y][x] = w.octavePackets[g + 3][y % 16][x % 16] + interp(g, x, y, 3) +
                            interp(g + 1, x, y, 2) + interp(g + 2, x, y, 1);
}

// Grid and normals from the surface's grid corners and height maps.
std::vector<WaterVertex> Grid(const WaterSurface& w) {
  const int W = w.width, H = w.height;
  std::vector<WaterVertex> out(size_t(W) * H, WaterVertex{0, 0, 0, 0, 1, 0, w.colour});
  const core::Vec4 *g = w.gridCorners;
  const float du = 1.0f / float(W - 1), dv = 1.0f / float(H - 1);
  float v = 0;
  for (int j = 0; j < H; ++j) {
    float u = 0;
    for (int i = 0; i < W; ++i) {
      auto lerp = [u, v](float c0, float c1, float c2, float c3) {
        const float a = c0 + u * (c1 - c0);
        const float b = c2 + u * (c3 - c2);
        return a * (1 - v) + v * b;
      };
      const float hx = lerp(g[0].x, g[1].x, g[2].x, g[3].x);
      const float hz = lerp(g[0].z, g[1].z, g[2].z, g[3].z);
      const float hw = lerp(g[0].w, g[1].w, g[2].w, g[3].w);
      const float reciprocal = 1.0f / hw;
      WaterVertex& vertex = out[size_t(j) * W + i];
      vertex.x = hx * reciprocal;
      vertex.z = hz * reciprocal;
      vertex.y = HeightAt(w, vertex.x, vertex.z);
      u += du;
    }
    v += dv;
  }
  for (int i = 1; i + 1 < H; ++i) {
    const WaterVertex* row = &out[size_t(i) * W];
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
      const float s = render::FastInverseSqrt(nx * nx + ny * ny + nz * nz);
      WaterVertex& o = out[size_t(i) * W + j];
      o.nx = nx * s;
      o.ny = ny * s;
      o.nz = nz * s;
    }
  }
  return out;
}

}  // namespace reference

uint64_t Fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

struct Pose {
  const char* name;
  int quality;
  core::Vec3 eye, target;
  float aspect;
};

class WaterGoldenTest : public RenderTest {
 protected:
  std::unique_ptr<WaterSurface> Create(int quality) {
    core::CrtSrand(20240611);
    auto w = render::CreateWaterSurface(&device, quality, 10);
    w->level = 10.0f;
    w->farEdge = 0.82f;
    w->animationSpeed = 1.5f;
    return w;
  }
  static scene::Camera Camera(const Pose& pose) {
    scene::Camera c;
    c.InitCamera(pose.eye, pose.target, {0, 1, 0});
    // A 60 degree projection with near 1 and far 500, written out: the run-time
    // libraries' tan differ in the last bit, and the surfaces must not.
    const float yScale = 1.7320508f, zNear = 1, zFar = 500;
    c.projection = core::Matrix{};
    c.projection(0, 0) = yScale / pose.aspect;
    c.projection(1, 1) = yScale;
    c.projection(2, 2) = zFar / (zNear - zFar);
    c.projection(2, 3) = -1;
    c.projection(3, 2) = zNear * zFar / (zNear - zFar);
    return c;
  }
  static bool SameBits(const std::vector<WaterVertex>& a, const WaterVertex* b, size_t n,
                       size_t* first) {
    for (size_t k = 0; k < n; ++k) {
      if (std::memcmp(&a[k], &b[k], sizeof(WaterVertex)) != 0) {
        *first = k;
        return false;
      }
    }
    return true;
  }
  core::VirtualClock clock;
  app::RunStateScope clockRun_{[this](app::RunState& s) {
    s.clock = &clock;
    s.waterSmoothedStep = 0;
  }};
};

// Frame steps in ms: none, steady, uneven, a stall, and a jump that carries
// the faster octaves through many slices.
constexpr uint32_t kSteps[] = {0, 10, 16, 10, 33, 250, 10, 3600000, 10, 17};

const Pose kPoses[] = {
    {"build", 3, scene::kBuildEye, scene::kBuildTarget, 4.0f / 3},
    {"grazing", 3, {0, 9.2f, 0}, {30, 10.4f, 40}, 16.0f / 9},
    {"far away", 3, {123456.7f, 2, -98765.4f}, {123460, 12, -98750}, 4.0f / 3},
    {"above", 3, {3, 25, -7}, {10, 10, 10}, 4.0f / 3},
    {"small grid", 1, scene::kBuildEye, scene::kBuildTarget, 4.0f / 3},
    {"large grid", 10, {-40, 1, 17}, {-20, 9, 40}, 2.0f},
};

// Recorded from the per-vertex implementation; any change to the arithmetic,
// however small, changes them.
constexpr uint64_t kGolden[] = {
    0x853d4ff7247ae60dull, 0x56dbc54e2283a847ull, 0x9b37121691a58728ull,
    0x8c39f14557ccfd9dull, 0x89ff7acc6d6ecc14ull, 0xeacaf609542de956ull,
};

TEST_F(WaterGoldenTest, WholeUpdatesMatchTheRecordedSurfaces) {
  static_assert(std::size(kPoses) == std::size(kGolden));
  for (size_t p = 0; p < std::size(kPoses); ++p) {
    const Pose& pose = kPoses[p];
    SCOPED_TRACE(pose.name);
    render::SetWaterSmoothedStep(0);
    auto w = Create(pose.quality);
    const scene::Camera camera = Camera(pose);
    ASSERT_TRUE(w->ComputeProjector(camera.view, camera.projection));
    const auto& vb = dynamic_cast<fakes::MemVertexBuffer&>(*w->vertexBuffer).bytes;
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint32_t step : kSteps) {
      clock.AdvanceMs(step);
      w->UpdateWaterSurface(camera.view, camera.projection);
      ASSERT_EQ(vb.size(), w->vertices.size() * sizeof(WaterVertex));
      ASSERT_EQ(std::memcmp(vb.data(), w->vertices.data(), vb.size()), 0);
      h = Fnv(h, w->vertices.data(), vb.size());
      h = Fnv(h, w->octavePackets, sizeof w->octavePackets);
      h = Fnv(h, w->heightMaps, sizeof w->heightMaps);
      h = Fnv(h, &w->phase, sizeof w->phase);
    }
    EXPECT_EQ(h, kGolden[p]) << std::hex << "0x" << h;
  }
}

// Every frame of a run against the reference: maps cell by cell, then the
// whole grid and its normals, at poses swept around the scene.
TEST_F(WaterGoldenTest, GridAndMapsMatchTheReference) {
  auto w = Create(3);
  static int32_t maps[2][128][128];
  int hidden = 0;
  for (int frame = 0; frame < 24; ++frame) {
    SCOPED_TRACE(frame);
    clock.AdvanceMs(frame % 5 == 4 ? 777 : 10);
    const float t = float(frame) * 0.37f;
    const core::Vec3 eye{std::sin(t) * 20, -2 + float(frame % 7) * 2.2f, std::cos(t) * 15};
    const core::Vec3 target{eye.x + std::cos(t * 3) * 10, 10.5f - float(frame % 3) * 4,
                            eye.z + std::sin(t * 2) * 10};
    const scene::Camera camera = Camera({"", 3, eye, target, 4.0f / 3});
    w->UpdateWaterSurface(camera.view, camera.projection);
    reference::HeightMaps(*w, maps);
    ASSERT_EQ(std::memcmp(maps, w->heightMaps, sizeof maps), 0);
    if (!w->ComputeProjector(camera.view, camera.projection)) {
      ++hidden;
      continue;
    }
    const std::vector<WaterVertex> expected = reference::Grid(*w);
    size_t first = 0;
    ASSERT_TRUE(SameBits(expected, w->vertices.data(), expected.size(), &first))
        << "vertex " << first << ": " << expected[first].x << " " << expected[first].y << " "
        << expected[first].z << " vs " << w->vertices[first].x << " " << w->vertices[first].y
        << " " << w->vertices[first].z;
  }
  EXPECT_LT(hidden, 6) << "most poses must see the surface";
}

// Heights over maps with values across the noise's whole range, at
// positions near, far, negative, on rounding ties and not finite.
TEST_F(WaterGoldenTest, HeightAtMatchesTheReference) {
  auto w = Create(3);
  core::CrtSrand(4242);
  for (auto& map : w->heightMaps)
    for (auto& row : map)
      for (int32_t& v : row) v = (core::CrtRand() << 2 | (core::CrtRand() & 3)) - 65536;
  w->level = 10;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> xs = {0.0f, -0.0f, 1e-30f, 0.5f / 1556.48f, 1.5f / 1556.48f, 2.5f / 1556.48f,
                           -2.5f / 1556.48f, 2694.9f, 2695.0f, 2695.1f, 1e6f, -1e6f, 1.37e6f,
                           1.38e6f, 1e9f, -3e12f, 7.2e14f, 1e30f, inf, -inf, nan};
  for (int k = 0; k < 4000; ++k) {
    const float unit = float(core::CrtRand()) / 32767.0f - 0.5f;
    const float scale = k < 2000 ? 400.0f : (k < 3000 ? 3e4f : 3e6f);
    xs.push_back(unit * scale);
  }
  // Exact ties of the fixed-point rounding: k + 0.5 after scaling.
  for (int k = -40; k < 40; ++k) {
    const float x = float((k + 0.5) / 1556.48);
    if (float(double(x) * 1556.48) == float(k) + 0.5f) xs.push_back(x);
  }
  for (size_t i = 0; i < xs.size(); ++i) {
    const float x = xs[i], z = xs[(i * 7 + 3) % xs.size()];
    const float expected = reference::HeightAt(*w, x, z), actual = w->HeightAt(x, z);
    ASSERT_EQ(std::memcmp(&expected, &actual, sizeof actual), 0)
        << x << " " << z << ": " << expected << " vs " << actual;
  }
}

}  // namespace
}  // namespace render_test
