// The water surface: grid sizes, the noise table from the C generator, the
// integer noise animation and height maps, the projector, and its pass.
#include <gtest/gtest.h>

#include <cmath>

#include "core/clock.h"
#include "core/crt_rand.h"
#include "render/renderer.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "tests/render/render_fixture.h"

namespace render_test {
namespace {

using render::WaterSurface;

// Renders an expected device call to text the same way the recording device does, so whole call
// sequences can be compared as strings. The arguments are doubles, which hold a 32-bit value
// exactly, so flags, serials and float bit patterns pass through unchanged.
std::string Text(const char* name, std::initializer_list<double> args) {
  return fakes::Call{name, args, {}}.Text();
}

class WaterTest : public RenderTest {
 protected:
  // Overrides the constructor's level, farEdge and animationSpeed (0, 1 and 2) with other values,
  // so tests of the defaults must call CreateWaterSurface directly. It does not seed the C
  // generator; a test that needs particular noise has to call CrtSrand first.
  std::unique_ptr<WaterSurface> Create(int quality = 3, int calmness = 10) {
    auto w = render::CreateWaterSurface(&device, quality, calmness);
    w->level = 10.0f;
    w->farEdge = 0.82f;
    w->animationSpeed = 1.5f;
    return w;
  }
  // The build camera of the scene at scene time t, 640 x 480, one screen.
  scene::Camera BuildCamera(float t) {
    scene::Camera c;
    c.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
    c.SetProjection(640, 480, scene::ViewKind::Center);
    // The sway offset is set by a free function and not on the camera, so it is zeroed before
    // UpdateCamera to keep an earlier value out of the pose.
    scene::SetSwayOffset(0);
    c.UpdateCamera(t);
    return c;
  }
  // Must stay declared before clockRun_, whose callback stores its address: members are
  // constructed in order and destroyed in reverse, so the clock outlives the scope that points to
  // it.
  core::VirtualClock clock;
  app::RunStateScope clockRun_{[this](app::RunState& s) {
    s.clock = &clock;
    // The smoothed step is kept in the run state and not in the surface, so without this reset a
    // fresh surface would start with the speed of an earlier one.
    s.waterSmoothedStep = 0;
  }};
};

TEST_F(WaterTest, GridSizeFollowsQuality) {
  // Columns are quality, expected width and expected height. The height is twice the width, and a
  // negative quality yields the same grid as quality 1.
  const int cases[][3] = {{1, 32, 64}, {3, 64, 128}, {10, 160, 320}, {-4, 32, 64}};
  for (const auto& c : cases) {
    auto w = render::CreateWaterSurface(&device, c[0], 10);
    EXPECT_EQ(w->width, c[1]) << c[0];
    EXPECT_EQ(w->height, c[2]) << c[0];
    gfx::BufferDesc desc;
    w->indexBuffer->GetDesc(&desc);
    // Two triangles per cell with 2-byte indices: 64 x 128 vertices give 63 * 127 = 8001 cells,
    // 48006 indices and 96012 bytes. Even the 160 x 320 grid has only 51200 vertices, which 16-bit
    // indices can address.
    EXPECT_EQ(desc.Size, 6u * (c[1] - 1) * (c[2] - 1) * 2) << c[0];
    w->vertexBuffer->GetDesc(&desc);
    EXPECT_EQ(desc.Size, uint32_t(c[1] * c[2] * 28));
    EXPECT_EQ(desc.Pool, gfx::Pool::DEFAULT);
    EXPECT_EQ(desc.Usage, gfx::Usage::DYNAMIC);
  }
}

TEST_F(WaterTest, ConstructionFillsVerticesIndicesAndFields) {
  auto w = render::CreateWaterSurface(&device, 3, 10);
  EXPECT_FLOAT_EQ(w->heightScale, 1.0f / 3000);
  EXPECT_EQ(w->level, 0.0f);
  EXPECT_EQ(w->farEdge, 1.0f);
  EXPECT_EQ(w->animationSpeed, 2.0f);
  EXPECT_EQ(w->phase, 0.0f);
  EXPECT_EQ(w->octaves, 0);
  const auto& vb = dynamic_cast<fakes::MemVertexBuffer&>(*w->vertexBuffer).bytes;
  render::WaterVertex v;
  // Vertex 777 is row 12, column 9 of the 64-wide grid. It is copied out of the device bytes, so
  // this proves that construction already uploads upward normals and the colour before any update
  // has run.
  std::memcpy(&v, vb.data() + 28 * 777, 28);
  EXPECT_EQ(v.ny, 1.0f);
  EXPECT_EQ(v.nx, 0.0f);
  EXPECT_EQ(v.colour, 0xE0C0FFAAu);
  const auto& ib = dynamic_cast<fakes::MemIndexBuffer&>(*w->indexBuffer).bytes;
  ASSERT_EQ(ib.size(), 48006u * 2);
  std::vector<uint16_t> idx(48006);
  std::memcpy(idx.data(), ib.data(), ib.size());
  // Vertices 0 and 1 lie in row 0, 64 and 65 in row 1. Both triangles share the diagonal from 1 to
  // 64, and the last cell must repeat this winding.
  EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6),
            (std::vector<uint16_t>{0, 1, 64, 64, 1, 65}));
  // Last quad: row 126, column 62.
  EXPECT_EQ(std::vector<uint16_t>(idx.end() - 6, idx.end()),
            (std::vector<uint16_t>{126 * 64 + 62, 126 * 64 + 63, 127 * 64 + 62, 127 * 64 + 62,
                                   126 * 64 + 63, 127 * 64 + 63}));
  const int live = device.LiveObjects();
  w.reset();
  // The surface owns exactly two device objects, the vertex and the index buffer, and its
  // destructor must release both.
  EXPECT_EQ(device.LiveObjects(), live - 2);
}

TEST_F(WaterTest, NoiseTableIsReproducibleFromTheGenerator) {
  core::CrtSrand(20261201);
  std::vector<float> t(65536);
  // Redraws the sequence the constructor consumes, 256 slices of 16 x 16 values between -2 and 2,
  // one draw per value in slice, row, column order. The nested float casts matter, since they
  // round at each step.
  for (float& v : t) v = float(float(core::CrtRand() / 32767.0) - 0.5) * 4.0f;
  core::CrtSrand(20261201);
  auto w = render::CreateWaterSurface(&device, 3, 10);
  const int samples[][3] = {{0, 0, 0}, {0, 15, 15}, {7, 0, 9}, {255, 8, 0}, {128, 15, 3}};
  for (const auto& s : samples) {
    const int slice = s[0], y = s[1], x = s[2];
    auto at = [&](int dy, int dx) {
      // Masking with 15 wraps neighbours inside the same slice: for y = 0 and dy = -1 the row is
      // -1 & 15 = 15. The filter never reads an adjacent slice.
      return double(t[slice * 256 + ((y + dy) & 15) * 16 + ((x + dx) & 15)]);
    };
    double sum = 0;
    // A 3 x 3 smoothing in which the centre counts 6 and its eight neighbours 1 each. The weights
    // total 14 and 0.071428575 is 1/14, so a constant field would keep its value.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) sum += at(dy, dx) * (dx == 0 && dy == 0 ? 6 : 1);
    const long expected = std::lround(float(float(sum * 0.071428575f) * 16384.0f));
    EXPECT_NEAR(w->noiseTable[slice][y][x], expected, 1) << slice << " " << y << " " << x;
  }
  // Two builds from the same seed agree exactly; another seed does not.
  core::CrtSrand(20261201);
  // Each construction draws from the shared generator, so the seed has to be set again right
  // before it; otherwise this surface would continue the sequence where the first one stopped.
  auto same = render::CreateWaterSurface(&device, 3, 10);
  EXPECT_EQ(std::memcmp(w->noiseTable, same->noiseTable, sizeof w->noiseTable), 0);
  core::CrtSrand(5);
  auto other = render::CreateWaterSurface(&device, 3, 10);
  EXPECT_NE(std::memcmp(w->noiseTable, other->noiseTable, sizeof w->noiseTable), 0);
  int low = 0, high = 0;
  for (const auto& slice : w->noiseTable)
    for (const auto& row : slice)
      for (int v : row) low = std::min(low, v), high = std::max(high, v);
  // Smoothing is an average and cannot leave the input range of -2 to 2, which at 16384 units per
  // 1.0 gives these limits.
  EXPECT_GE(low, -32768);
  EXPECT_LE(high, 32768);
}

TEST_F(WaterTest, WholePhaseMixesTwoSlicesEqually) {
  auto w = Create();
  w->AnimateNoise();  // no time has passed: phase 0, f = 0 in every octave
  EXPECT_EQ(w->phase, 0.0f);
  EXPECT_EQ(w->octaves, 8);
  // Each weight is half the one before, and the eight add up to 1 because they are 128/255, 64/255
  // and so on down to 1/255.
  const float weights[8] = {0.50196081f, 0.25098041f,   0.1254902f,    0.062745102f,
                            0.031372551f, 0.015686275f, 0.0078431377f, 0.0039215689f};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(w->octaveWeights[i], weights[i]);
    // At f = 0 the three sine-squared weights are 0.75, 0.75 and 0, which after division by 1.5
    // leave one half each for slices 0 and 1 and nothing for slice 2. For octave 0 that is
    // 0.50196081 * 16384 / 2, rounded to 4112.
    const int32_t half = int32_t(std::lround(weights[i] * 16384 / 2));
    for (int k : {0, 17, 255}) {
      const int32_t s0 = (&w->noiseTable[0][0][0])[k], s1 = (&w->noiseTable[1][0][0])[k];
      EXPECT_NEAR((&w->octavePackets[i][0][0])[k], ((s0 * half) >> 15) + ((s1 * half) >> 15), 1)
          << i << " " << k;
    }
  }
}

TEST_F(WaterTest, SmoothedStepSettlesAtTheAnimationSpeed) {
  auto w = Create();
  float before = 0;
  for (int frame = 0; frame < 1500; ++frame) {
    clock.AdvanceMs(10);
    before = w->phase;
    w->AnimateNoise();
  }
  // Each 10 ms frame keeps 99% of the old step and adds 1% of the target 1.5 * 0.001 * 10 = 0.015.
  // After 1500 frames only about 3e-7 of the initial gap remains, well inside the tolerance.
  EXPECT_NEAR(render::WaterSmoothedStep(), 0.015f, 1e-5f);
  EXPECT_NEAR(w->phase - before, 0.015f, 1e-4f);
  // The clock's wrap at 2^32 ms is an ordinary 10 ms step.
  w->lastTime = 0xFFFFFFFBu;
  // lastTime is 5 ms short of 2^32 and the clock now reads 5 ms, so the unsigned 32-bit difference
  // is 10. Signed or wider arithmetic would see a huge backward jump.
  clock.SetMicros(int64_t(5) * 1000);
  const float step = render::WaterSmoothedStep();
  w->AnimateNoise();
  EXPECT_NEAR(render::WaterSmoothedStep(), step * 0.99f + 1.5f * 0.001f * 10 * 0.01f, 1e-7f);
}

// The height maps cell by cell as written: the top octave tiled plus three
// magnified octaves, each ((e - fy)((e - fx) P00 + fx P01) + fy(...)) >> 2s.
TEST_F(WaterTest, HeightMapsCombineTheOctavesAsWritten) {
  auto w = Create();
  clock.AdvanceMs(1234);
  for (int i = 0; i < 3; ++i) w->AnimateNoise();
  // At phase 0 the third slice has zero weight, so the packet check below would not exercise it.
  ASSERT_GT(w->phase, 0.0f);
  // Magnifies a 16 x 16 packet by e = 2^s with wrapping. For x = 13 and s = 3 it blends columns 1
  // and 2 with weights 3 and 5. The weights over both axes total e * e, which the final shift by
  // 2s divides out.
  auto interp = [&](int octave, int x, int y, int s) {
    const auto& p = w->octavePackets[octave];
    const int e = 1 << s, fx = x % e, fy = y % e;
    const int x0 = (x >> s) % 16, x1 = (x0 + 1) % 16, y0 = (y >> s) % 16, y1 = (y0 + 1) % 16;
    return ((e - fy) * ((e - fx) * p[y0][x0] + fx * p[y0][x1]) +
            fy * ((e - fx) * p[y1][x0] + fx * p[y1][x1])) >> (2 * s);
  };
  // Octaves 0 to 3 build map 0 and octaves 4 to 7 build map 1. The steps 3 and 5 are odd, so the
  // sampled cells still meet every offset within the 16-cell tiles.
  for (int g : {0, 4}) {
    for (int y = 0; y < 128; y += 3) {
      for (int x = 0; x < 128; x += 5) {
        const int32_t expected = w->octavePackets[g + 3][y % 16][x % 16] + interp(g, x, y, 3) +
                                 interp(g + 1, x, y, 2) + interp(g + 2, x, y, 1);
        ASSERT_EQ(w->heightMaps[g / 4][y][x], expected) << g << " " << y << " " << x;
      }
    }
  }
  // And the packets from their three slices with the sine-squared weights.
  const float v = w->phase * 1.27f;
  const int g = int(v);
  const float f = v - float(g);
  // Squared sines at three angles 60 degrees apart always add up to 1.5, so dividing by it keeps
  // the octave's total constant as f moves. At f = 0.5 octave 1 gets 685, 2741 and 685, which is
  // 4111 against 4112.06; rounding each weight separately explains the tolerance of 2 below.
  auto weight = [&](float t) {
    const double s = std::sin(t);
    return int32_t(std::nearbyint(float(double(w->octaveWeights[1] * 16384.0f) * (s * s / 1.5))));
  };
  const int32_t a = weight((f + 2) * 3.1415927f / 3), b = weight((f + 1) * 3.1415927f / 3),
                c = weight(f * 3.1415927f / 3);
  EXPECT_NEAR(a + b + c, w->octaveWeights[1] * 16384, 2);
  for (int k : {0, 100, 255}) {
    // Each product is shifted before the sum. Adding first and shifting once would drop different
    // low bits and break the exact comparison.
    const int32_t expected = (((&w->noiseTable[g % 256][0][0])[k] * a) >> 15) +
                             (((&w->noiseTable[(g + 2) % 256][0][0])[k] * c) >> 15) +
                             (((&w->noiseTable[(g + 1) % 256][0][0])[k] * b) >> 15);
    EXPECT_EQ((&w->octavePackets[1][0][0])[k], expected) << k;
  }
}

TEST_F(WaterTest, HeightsStayNearLevel) {
  auto w = Create();
  for (int frame = 0; frame < 50; ++frame) {
    clock.AdvanceMs(10);
    w->AnimateNoise();
  }
  double sum = 0, spread = 0;
  int n = 0;
  for (float x = -100; x < 100; x += 1.7f) {
    for (float z = -100; z < 100; z += 2.3f) {
      const float h = w->HeightAt(x, z);
      // With heightScale 1/3000, a combined map value of 10000 moves the surface by 10000 * 0.9 /
      // 3000 = 3.
      EXPECT_LT(std::fabs(h - 10.0f), 3.0f) << x << " " << z;
      sum += h;
      // Absolute deviations, because signed ones cancel out and a completely flat surface would
      // pass the mean check.
      spread += std::fabs(h - 10.0);
      ++n;
    }
  }
  EXPECT_NEAR(sum / n, 10.0, 0.5);
  EXPECT_GT(spread / n, 0.01) << "the surface is not flat";
}

TEST_F(WaterTest, BothHeightMapsWrap) {
  auto w = Create();
  w->level = 0;
  w->heightScale = 1;
  // One map at a time, with a pattern that is not periodic within the map.
  for (int map = 0; map < 2; ++map) {
    // Clears both maps, so that only the one filled next contributes to the height.
    std::memset(w->heightMaps, 0, sizeof w->heightMaps);
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x) w->heightMaps[map][y][x] = x * 37 + y * 101 + (x * y) % 13;
    // Positions become fixed point with 12 fraction bits, so map 0 repeats after 128 * 4096 units,
    // about 336.84 in world space. Map 1 is read at 16 times the coordinate and repeats after
    // about 21.05.
    const double period = (map == 0 ? 128.0 * 4096 : 128.0 * 256) / 1556.48;
    for (float x : {0.3f, 5.0f, 17.77f}) {
      for (float z : {0.1f, -4.4f}) {
        SCOPED_TRACE(map);
        const float h = w->HeightAt(x, z);
        // Exact equality is possible because positions are rounded to fixed point before the
        // lookup: near 337 a float step is only about 0.05 of a unit. The half-period check below
        // rules out a shorter period.
        EXPECT_EQ(w->HeightAt(float(x + period), z), h) << x;
        EXPECT_EQ(w->HeightAt(x, float(z - period)), h) << z;
        EXPECT_NE(w->HeightAt(float(x + period / 2), z), h);
      }
    }
  }
  // A hand-worked bilinear value: map 0 = 1000 x, at cell 2.5 in x.
  std::memset(w->heightMaps, 0, sizeof w->heightMaps);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) w->heightMaps[0][y][x] = 1000 * x;
  const float x = float(2.5 * 4096 / 1556.48);
  // The position becomes 10240, which is cell 2 with fraction 2048 of 4096, so the blend of 2000
  // and 3000 is 2500. Map 1 is zero, level is 0 and heightScale is 1, leaving just the factor 0.9.
  EXPECT_EQ(w->HeightAt(x, 0), float(2500) * 0.9f);
}

TEST_F(WaterTest, FastInverseSqrt) {
  EXPECT_EQ(render::FastInverseSqrt(1.0f), 1.0f);
  // Multiplying by the true root turns the error into a relative one, so a single 2% tolerance
  // fits inputs of any size.
  for (float x : {1e-6f, 0.01f, 0.5f, 2.0f, 3.0f, 100.0f, 12345.0f, 1e8f})
    EXPECT_NEAR(render::FastInverseSqrt(x) * std::sqrt(x), 1.0f, 0.02f) << x;
}

TEST_F(WaterTest, ProjectedGridLiesOnTheSurface) {
  auto w = Create();
  const scene::Camera camera = BuildCamera(0);
  clock.AdvanceMs(10);
  // Must come before GridCorner, which interpolates what the projector computed.
  ASSERT_TRUE(w->ComputeProjector(camera.view, camera.projection));
  // A grid corner is on the plane y = 0 and projects into the range the projector spans.
  const core::Vec4 c = w->GridCorner(0.5f, 0.5f);
  // The corner is homogeneous, so y means nothing until divided by w. It lies at 0 although level
  // is 10, because the grid supplies x and z only and HeightAt adds the level.
  EXPECT_NEAR(c.y / c.w, 0.0f, 1e-4f);
  w->UpdateWaterSurface(camera.view, camera.projection);
  for (int row : {0, 64, 127}) {
    for (int col : {0, 31, 63}) {
      const auto& v = w->Vertex(row, col);
      // A tolerance of 0 demands exact equality: the stored y must be what HeightAt returns for
      // the stored x and z.
      EXPECT_NEAR(v.y, w->HeightAt(v.x, v.z), 0) << row << " " << col;
      EXPECT_LT(std::fabs(v.y - 10), 3.0f);
    }
  }
  // Rows run from near to far; the far edge lies farther from the eye than the near one.
  auto distance = [&](int row) {
    const auto& v = w->Vertex(row, 32);
    return std::hypot(v.x - camera.eye.x, v.z - camera.eye.z);
  };
  EXPECT_LT(distance(0), distance(127));
  // Borders keep the upward normal; inner normals are about unit length.
  EXPECT_EQ(w->Vertex(0, 10).ny, 1.0f);
  // Normals come from differences between the neighbours on both sides, which border vertices
  // lack.
  EXPECT_EQ(w->Vertex(50, 0).ny, 1.0f);
  EXPECT_EQ(w->Vertex(127, 63).ny, 1.0f);
  const auto& inner = w->Vertex(60, 30);
  EXPECT_NEAR(std::sqrt(inner.nx * inner.nx + inner.ny * inner.ny + inner.nz * inner.nz), 1.0f,
              0.02f);
  // The device copy holds this frame's grid.
  const auto& vb = dynamic_cast<fakes::MemVertexBuffer&>(*w->vertexBuffer).bytes;
  EXPECT_EQ(std::memcmp(vb.data(), w->vertices.data(), vb.size()), 0);
}

TEST_F(WaterTest, FrustumBelowTheSlabLeavesTheBufferAlone) {
  auto w = Create();
  scene::Camera camera;
  // The view direction is parallel to the y axis, so z serves as the up vector. With far at 50 the
  // frustum ends around y = -150 and never comes near the level of 10.
  camera.InitCamera({0, -100, 0}, {0, -200, 0}, {0, 0, 1});
  camera.projection = core::PerspectiveFovRH(1.0471976f, 4.0f / 3, 1, 50);
  EXPECT_FALSE(w->ComputeProjector(camera.view, camera.projection));
  auto& vb = dynamic_cast<fakes::MemVertexBuffer&>(*w->vertexBuffer);
  // The lock count is compared as well as the bytes, since a lock that rewrote identical data
  // would leave the bytes equal.
  const int locks = vb.lockCount;
  const auto bytes = vb.bytes;
  w->UpdateWaterSurface(camera.view, camera.projection);
  EXPECT_EQ(vb.lockCount, locks);
  EXPECT_EQ(vb.bytes, bytes);
  // A camera looking up from below reaches the slab.
  camera.InitCamera({0, 0, 0}, {0, 100, 1}, {0, 0, 1});
  EXPECT_TRUE(w->ComputeProjector(camera.view, camera.projection));
}

TEST_F(WaterTest, ReleasedBufferIsNotTouched) {
  auto w = Create();
  w->ReleaseVertexBuffer();
  const scene::Camera camera = BuildCamera(1);
  w->UpdateWaterSurface(camera.view, camera.projection);  // no crash, vertices still computed
  // The grid in system memory must still be filled when there is no device buffer to copy it to.
  EXPECT_NE(w->Vertex(5, 5).x, 0.0f);
}

TEST_F(WaterTest, MaterialAndPass) {
  auto w = Create();
  w->SetupWaterMaterial(&device);
  const gfx::Material& m = device.CurrentMaterial();
  EXPECT_EQ(m.Diffuse.r, 0.0f);
  EXPECT_EQ(m.Diffuse.a, 0.0f);
  EXPECT_EQ(m.Specular.r, 0.5f);
  EXPECT_EQ(m.Specular.a, 1.0f);
  EXPECT_EQ(m.Power, 100.0f);

  auto renderer =
      render::CreateRenderer(&device, 107, render::kDeepColour, render::kLightColour, 3);
  const scene::Camera camera = BuildCamera(2);
  // DrawWaterPass receives no camera, so the view it needs for the texture matrix has to be handed
  // over here first.
  renderer->UpdateRenderer({&device, &camera, 2});
  gfx::Ref<gfx::CubeTexture> cube;
  device.CreateCubeTexture(8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, cube.Put());
  // Drops the calls made during setup, so the recorded list holds the pass alone.
  device.ClearCalls();
  renderer->DrawWaterPass(w.get(), cube.Get());
  // Objects are named by serial number because their addresses change from run to run.
  auto serial = [](const void* p) { return double(fakes::RecordingDevice::SerialOf(p)); };
  // Float render states travel as raw 32-bit patterns, so the expected value is the bits of the
  // float and not its number.
  auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return double(b);
  };
  // Order and count both matter, as the whole sequence is compared. The draw covers 64 * 128 =
  // 8192 vertices and 2 * 63 * 127 = 16002 triangles of 28-byte vertices. The calls after it set
  // several of the same states again, so a state added before the draw may need a counterpart
  // there. Transform entries carry no matrix values, hence the separate check below.
  const std::vector<std::string> expected = {
      Text("SetTransform", {256}),
      Text("SetVertexShader", {0x52}),
      Text("SetRenderState", {29, 1}),
      Text("SetTextureStageState", {0, 1, 12}),
      Text("SetTextureStageState", {0, 2, 2}),
      Text("SetTextureStageState", {0, 3, 0}),
      Text("SetTextureStageState", {0, 4, 3}),
      Text("SetTextureStageState", {0, 6, 0}),
      Text("SetTexture", {0, serial(cube.Get())}),
      Text("SetTransform", {16}),
      Text("SetTextureStageState", {0, 24, 3}),
      Text("SetTextureStageState", {0, 11, 0x30000}),
      Text("SetTextureStageState", {1, 1, 1}),
      Text("SetTextureStageState", {1, 4, 1}),
      Text("SetRenderState", {34, 0x71B9BE}),
      Text("SetRenderState", {140, 3}),
      Text("SetRenderState", {48, 1}),
      Text("SetRenderState", {36, bits(0.5f)}),
      Text("SetRenderState", {37, bits(60.0f)}),
      Text("SetStreamSource", {0, serial(w->vertexBuffer.Get()), 28}),
      Text("SetIndices", {serial(w->indexBuffer.Get()), 0}),
      Text("DrawIndexedPrimitive", {4, 0, 8192, 0, 16002}),
      Text("SetRenderState", {34, 0x468E94}),
      Text("SetTextureStageState", {0, 1, 4}),
      Text("SetTextureStageState", {0, 24, 0}),
      Text("SetTextureStageState", {0, 11, 0}),
      Text("SetRenderState", {140, 0}),
  };
  EXPECT_EQ(device.CallTexts(), expected);
  // The texture matrix turns camera-space reflections back to world axes, z flipped.
  const core::Matrix& t = device.TransformValue(gfx::TransformState::TEXTURE0);
  core::Matrix inverse;
  ASSERT_TRUE(core::Inverse(camera.view, &inverse));
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(t(i, 0), inverse(i, 0), 1e-6f);
    EXPECT_NEAR(t(i, 2), -inverse(i, 2), 1e-6f);
  }
  // Reflections are directions, so the camera's position in the inverse view must not enter the
  // matrix.
  EXPECT_EQ(t(3, 0), 0.0f);
  EXPECT_EQ(t(3, 2), 0.0f);
  EXPECT_EQ(t(3, 3), 1.0f);
}

}  // namespace
}  // namespace render_test
