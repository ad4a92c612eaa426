// Light shafts and the plant field: their quads, their per-frame values and
// the two blended passes that draw them.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/asset_table.h"
#include "core/crt_rand.h"
#include "render/light_shafts.h"
#include "scene/camera.h"
#include "render/plant_field.h"
#include "render/renderer.h"
#include "tests/render/render_fixture.h"

namespace render_test {
namespace {

using fakes::RecordingDevice;
using render::BillboardVertex;

// Builds the expected line with the same Text() as the recording fake's Call type, so expectations
// and recorded calls share one format and can be compared as strings.
std::string Text(const char* name, std::initializer_list<double> args) {
  return fakes::Call{name, args, {}}.Text();
}

// Copies a fake buffer's bytes out as vertices. The cast is to a reference, so a buffer of another
// type throws instead of giving null, and bytes short of a whole vertex are dropped by the
// division.
std::vector<BillboardVertex> Vertices(gfx::VertexBuffer* buffer) {
  const auto& bytes = dynamic_cast<fakes::MemVertexBuffer&>(*buffer).bytes;
  std::vector<BillboardVertex> v(bytes.size() / sizeof(BillboardVertex));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof v[0]);
  return v;
}

// Compares exactly, without a tolerance: an expected value that is computed must be rounded to
// float the same way as the one in the buffer.
void ExpectVertex(const BillboardVertex& v, core::Vec3 offset, core::Vec3 centre, float tu,
                  float tv) {
  EXPECT_EQ(v.offset.x, offset.x);
  EXPECT_EQ(v.offset.y, offset.y);
  EXPECT_EQ(v.offset.z, offset.z);
  EXPECT_EQ(v.centre.x, centre.x);
  EXPECT_EQ(v.centre.y, centre.y);
  EXPECT_EQ(v.centre.z, centre.z);
  EXPECT_EQ(v.u, tu);
  EXPECT_EQ(v.v, tv);
}

using BillboardTest = RenderTest;

TEST_F(BillboardTest, ShaftQuadFromItsShape) {
  AddTextureFixtures();
  render::LightShaft shaft;
  // The shape reads as top 21, bottom -3, half width 0.5 and bottom shifts 7 and 8. The top
  // corners are at -0.5 and 0.5, the bottom ones at 7 - 0.5 = 6.5 and 8 + 0.5 = 8.5, so the shaft
  // leans and widens downwards.
  shaft.BuildLightShaft(&device, cache, 149, {-15, -6, -8}, {21, -3, 0.5f, 7, 8}, 0.57f);
  EXPECT_EQ(shaft.intensity, 0.57f);
  EXPECT_EQ(shaft.primitiveType, gfx::PrimitiveType::TRIANGLESTRIP);
  EXPECT_EQ(shaft.primitiveCount, 2u);
  ASSERT_NE(shaft.texture, nullptr);
  EXPECT_EQ(shaft.texture->GetLevelCount(), 1u);
  // Strip order: bottom left, top left, bottom right, top right. Each vertex also carries the
  // shaft's position as its centre, apart from its own offset, and the second texture coordinate
  // is 1 at the bottom.
  const auto v = Vertices(shaft.vertices.buffer.Get());
  ASSERT_EQ(v.size(), 4u);
  const core::Vec3 p{-15, -6, -8};
  ExpectVertex(v[0], {6.5f, -3, 0}, p, 0, 1);
  ExpectVertex(v[1], {-0.5f, 21, 0}, p, 0, 0);
  ExpectVertex(v[2], {8.5f, -3, 0}, p, 1, 1);
  ExpectVertex(v[3], {0.5f, 21, 0}, p, 1, 0);

  // Shafts share the cached glow texture; a rebuild replaces the buffer.
  render::LightShaft other;
  other.BuildLightShaft(&device, cache, 149, {0, 0, 0}, {21, -3, 0.3f, 9, 10}, 1);
  EXPECT_EQ(other.texture, shaft.texture);
  // Counted once both shafts exist, so a rebuild that kept its old buffer would raise the number a
  // hundredfold over the loop.
  const int live = device.LiveObjects();
  for (int i = 0; i < 100; ++i)
    shaft.BuildLightShaft(&device, cache, 149, p, {21, -3, 0.5f, 7, 8}, 1);
  EXPECT_EQ(device.LiveObjects(), live);
}

// No texture fixtures are added here, so the lookup of 149 gives nothing; the geometry must not
// depend on it.
TEST_F(BillboardTest, ShaftWithoutItsTextureStillHasItsQuad) {
  render::LightShaft shaft;
  shaft.BuildLightShaft(&device, cache, 149, {1, 2, 3}, {21, -3, 0.5f, 7, 8}, 1);
  EXPECT_EQ(shaft.texture, nullptr);
  EXPECT_EQ(Vertices(shaft.vertices.buffer.Get()).size(), 4u);
}

// Seeding with 1 twice replays the same numbers. Each shaft takes two as it is constructed, phase1
// first, so the third number belongs to the second shaft; one draw more or less in the constructor
// would shift every later user of the generator.
TEST(LightShaft, PhasesComeFromTheGeneratorInOrder) {
  core::CrtSrand(1);
  const int r1 = core::CrtRand(), r2 = core::CrtRand(), r3 = core::CrtRand();
  core::CrtSrand(1);
  render::LightShaft first, second;
  EXPECT_FLOAT_EQ(first.phase1, r1 / 32767.0f * 3);
  EXPECT_FLOAT_EQ(first.phase2, r2 / 32767.0f * 3);
  EXPECT_FLOAT_EQ(second.phase1, r3 / 32767.0f * 3);
  EXPECT_EQ(first.colour.w, 1.0f);
  EXPECT_EQ(first.intensity, 1.0f);
}

TEST(LightShaft, FlickerStaysInItsBand) {
  render::LightShaft shaft;
  shaft.phase1 = shaft.phase2 = 0;
  shaft.intensity = 0.6f;
  // With both phases and the time at 0 both sines vanish, which leaves the base of 0.02 times the
  // intensity. The product is formed in double and rounded once, as the exact comparison needs.
  shaft.UpdateLightShaft(0);
  EXPECT_EQ(shaft.colour.x, 1.0f);
  EXPECT_EQ(shaft.colour.w, core::ToSingle(0.02 * double(0.6f)));
  shaft.phase1 = 1.1f;
  shaft.phase2 = 2.3f;
  float low = 1, high = 0;
  for (int i = 0; i < 20000; ++i) {
    const float t = i * 0.01f;
    shaft.UpdateLightShaft(t);
    // The sines run at different speeds, 1.7 and 1. Their sum has a size between 0 and 2, so the
    // alpha lies between 0.02 and 0.02 + 2 * 0.035 = 0.09, each times the intensity of 0.6: from
    // 0.012 to 0.054.
    const double a = std::sin(1.1f + 1.7f * t), b = std::sin(t + 2.3f);
    EXPECT_NEAR(shaft.colour.w, (std::fabs(a + b) * 0.035 + 0.02) * 0.6, 1e-6);
    low = std::min(low, shaft.colour.w);
    high = std::max(high, shaft.colour.w);
  }
  EXPECT_GE(low, 0.02f * 0.6f - 1e-7f);
  EXPECT_LE(high, 0.09f * 0.6f + 1e-7f);
  EXPECT_GT(high, 0.08f * 0.6f) << "the two sines do line up now and then";
}

TEST_F(BillboardTest, PlantQuadsFromThePositionsAsset) {
  AddTextureFixtures();
  // Three positions and five stray bytes: the count is the size / 12.
  auto bytes = Floats({1.5f, -8, 2, -23.9f, -9.08f, 36.6f, 0, 0, 0});
  // Nine floats are 36 bytes; with these five it is 41, and 41 / 12 still gives 3 plants.
  bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
  fixtures.bytes[143] = bytes;
  render::PlantField plants;
  plants.BuildPlantField(&device, 143, 162);
  // Everything below follows from this count: 3 * 4 = 12 vertices and 3 * 2 = 6 triangles. The
  // triangles are counted in indices, and primitiveCount stays 0.
  ASSERT_EQ(plants.count, 3u);
  EXPECT_EQ(plants.vertices.vertexCount, 12u);
  EXPECT_EQ(plants.indices.triangleCount, 6u);
  EXPECT_EQ(plants.primitiveType, gfx::PrimitiveType::TRIANGLELIST);
  EXPECT_EQ(plants.primitiveCount, 0u);
  EXPECT_EQ(plants.amplitude, 0.6f);
  EXPECT_EQ(plants.distanceFactor, 0.005f);
  EXPECT_EQ(plants.rate, 0.4f);
  ASSERT_NE(plants.texture, nullptr);
  EXPECT_GT(plants.texture->GetLevelCount(), 1u) << "the sea grass is mipmapped";

  const auto v = Vertices(plants.vertices.buffer.Get());
  ASSERT_EQ(v.size(), 12u);
  const core::Vec3 c1{-23.9f, -9.08f, 36.6f};
  // The texture coordinates stop 1/256 short of either edge instead of running from 0 to 1.
  const float lo = 1.0f / 256, hi = 255.0f / 256;
  // Without a cut-out asset a plant has four vertices, so 4 to 7 are the second plant's, whose
  // centre is the second position in the asset.
  ExpectVertex(v[4], {-1.8f, 0, 0}, c1, lo, hi);
  ExpectVertex(v[5], {-1.8f, 4, 0}, c1, lo, lo);
  ExpectVertex(v[6], {1.8f, 0, 0}, c1, hi, hi);
  ExpectVertex(v[7], {1.8f, 4, 0}, c1, hi, lo);
  ExpectVertex(v[0], {-1.8f, 0, 0}, {1.5f, -8, 2}, lo, hi);

  const auto& ib = dynamic_cast<fakes::MemIndexBuffer&>(*plants.indices.buffer).bytes;
  // 6 triangles * 3 indices * 2 bytes = 36.
  ASSERT_EQ(ib.size(), 36u);
  std::vector<uint16_t> indices(18);
  std::memcpy(indices.data(), ib.data(), 36);
  // Indices 6 to 11 are the second plant's two triangles: the pattern 0, 1, 2, 2, 1, 3 with its
  // first vertex, 4, added.
  EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.begin() + 12),
            (std::vector<uint16_t>{4, 5, 6, 6, 5, 7}));

  // Only x depends on the time, as rate * time; y and w carry the amplitude and the distance
  // factor unchanged.
  plants.UpdatePlantField(2.5f);
  EXPECT_EQ(plants.swayVector.x, 0.4f * 2.5f);
  EXPECT_EQ(plants.swayVector.y, 0.6f);
  EXPECT_EQ(plants.swayVector.z, 0.0f);
  EXPECT_EQ(plants.swayVector.w, 0.005f);

  const int live = device.LiveObjects();
  plants.BuildPlantField(&device, 143, 162);
  EXPECT_EQ(device.LiveObjects(), live) << "a rebuild replaces buffers and texture";
}

// Packs values as little-endian 16-bit words, low byte first: 256 becomes the bytes 0 and 1.
std::vector<uint8_t> U16s(std::initializer_list<int> values) {
  std::vector<uint8_t> b;
  for (int v : values) {
    b.push_back(uint8_t(v & 0xFF));
    b.push_back(uint8_t((v >> 8) & 0xFF));
  }
  return b;
}

// A cut-out: after each plant's quad, each of its vertices is the point of
// the quad its texel corner names, with that texel corner as its
// coordinates, so the pixels it draws are the quad's; a cut-out the field
// cannot use leaves the quads alone.
TEST_F(BillboardTest, PlantCutoutOrTheWholeQuad) {
  AddTextureFixtures();
  fixtures.bytes[143] = Floats({1.5f, -8, 2, 3, -7, 5});
  // Two triangles over texels 128 ... 255 across, 1 ... 64 down.
  const std::vector<uint8_t> good =
      U16s({4, 128, 1, 255, 1, 128, 64, 255, 64, 6, 0, 1, 2, 2, 1, 3});
  // Returns a copy of b with some bytes overwritten from offset at. Offsets count bytes: the
  // vertex count is at 0, the first vertex's texel at 2 (across) and 4 (down), the index count at
  // 18 behind four vertices, and the first index at 20.
  auto with = [&](std::vector<uint8_t> b, size_t at, std::vector<uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + ptrdiff_t(at));
    return b;
  };
  std::vector<uint8_t> trailing = good;
  trailing.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool used;
  };
  // The unusable rows derive from the good asset or leave it out, and each must fall back to plain
  // quads instead of failing the build. The limits are tight: texels 0 and 256 are just outside 1
  // to 255, and index 4 is just past vertices 0 to 3.
  const Case cases[] = {
      {"a good cut-out", good, true},
      {"no asset", {}, false},
      {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 2), false},
      {"a byte more", trailing, false},
      {"a texel outside the quad", with(good, 2, U16s({0})), false},
      {"a texel past the last", with(good, 4, U16s({256})), false},
      {"an index past the vertices", with(good, 20, U16s({4})), false},
      {"indices not in threes", with(good, 18, U16s({5})), false},
      {"no vertices", U16s({0, 0}), false},
  };
  const core::Vec3 c1{3, -7, 5};
  const float lo = 1.0f / 256, hi = 255.0f / 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixtures outlive a round of the loop, so the asset stored by the row before has to be
    // erased for this one to find none.
    if (c.bytes.empty()) fixtures.bytes.erase(assets::id::kSeaGrassCutout);
    else fixtures.bytes[assets::id::kSeaGrassCutout] = c.bytes;
    render::PlantField plants;
    plants.BuildPlantField(&device, 143, 162);
    ASSERT_EQ(plants.count, 2u);
    // A used cut-out appends its 4 vertices to the plant's 4 quad vertices. The triangle count
    // stays at 2 per plant, because the indices name the quads until ChoosePlantShapes picks.
    const uint32_t perPlant = c.used ? 8 : 4;
    ASSERT_EQ(plants.vertices.vertexCount, 2 * perPlant);
    EXPECT_EQ(plants.indices.triangleCount, 4u) << "the quads until a choice";
    const auto v = Vertices(plants.vertices.buffer.Get());
    ASSERT_EQ(v.size(), 2 * perPlant);
    // Looking at the second plant checks the stride too: its quad starts at vertex 8 with a
    // cut-out and at 4 without.
    ExpectVertex(v[perPlant + 0], {-1.8f, 0, 0}, c1, lo, hi);
    ExpectVertex(v[perPlant + 1], {-1.8f, 4, 0}, c1, lo, lo);
    ExpectVertex(v[perPlant + 2], {1.8f, 0, 0}, c1, hi, hi);
    ExpectVertex(v[perPlant + 3], {1.8f, 4, 0}, c1, hi, lo);
    if (c.used) {
      // Texel 128 is 127/254 of the way across, texel 64 63/254 of the way down.
      const float mid = float(double(-1.8f) * (1 - 127.0 / 254) + double(1.8f) * (127.0 / 254));
      // Texel 1 is the top of the quad at height 4, so texel 64 comes to 4 * 191 / 254, about
      // 3.008.
      const float low = float(4.0 * (1 - 63.0 / 254));
      // The second plant's vertices start at 8 and its cut-out follows the four of the quad, hence
      // 12 to 15.
      ExpectVertex(v[12], {mid, 4, 0}, c1, 128.0f / 256, 1.0f / 256);
      ExpectVertex(v[13], {1.8f, 4, 0}, c1, 255.0f / 256, 1.0f / 256);
      ExpectVertex(v[14], {mid, low, 0}, c1, 128.0f / 256, 64.0f / 256);
      ExpectVertex(v[15], {1.8f, low, 0}, c1, 255.0f / 256, 64.0f / 256);
    }
  }

  // More vertices than 16-bit indices reach over the whole field: the quads.
  std::vector<uint8_t> big = U16s({400});
  // The points run 1 to 254 across and then go on in the next row, so they are all valid texels,
  // and only their number can rule this cut-out out.
  for (int i = 0; i < 400; ++i) {
    const auto p = U16s({1 + i % 254, 1 + i / 254});
    big.insert(big.end(), p.begin(), p.end());
  }
  // Three indices, one triangle, complete the asset in its proper form.
  const auto tail = U16s({3, 0, 1, 2});
  big.insert(big.end(), tail.begin(), tail.end());
  fixtures.bytes[assets::id::kSeaGrassCutout] = big;
  // 404 vertices a plant fit two plants' indices, not 200 plants'.
  std::vector<uint8_t> many;
  // 200 * 404 = 80800 vertices, above the 65536 that 16-bit indices can tell apart. The fallback
  // is for the whole field: 200 * 4 = 800 vertices, with no plant keeping its cut-out.
  for (int i = 0; i < 200; ++i) {
    const auto p = Floats({float(i), -8, 0});
    many.insert(many.end(), p.begin(), p.end());
  }
  fixtures.bytes[143] = many;
  render::PlantField field;
  field.BuildPlantField(&device, 143, 162);
  EXPECT_EQ(field.count, 200u);
  EXPECT_EQ(field.vertices.vertexCount, 800u);
}

// Per frame, a plant near enough is drawn with the cut-out, any other (far,
// or behind the camera) with its quad, in asset order either way.
TEST_F(BillboardTest, NearPlantsUseTheCutout) {
  AddTextureFixtures();
  // Plants at camera depth 5, 50 and -5 (behind), with an identity view
  // looking down -z.
  fixtures.bytes[143] = Floats({0, 0, -5, 0, 0, -50, 0, 0, 5});
  fixtures.bytes[assets::id::kSeaGrassCutout] =
      U16s({4, 128, 1, 255, 1, 128, 64, 255, 64, 6, 0, 1, 2, 2, 1, 3});
  render::PlantField plants;
  plants.BuildPlantField(&device, 143, 162);
  // Three plants of 8 vertices, so they start at 0, 8 and 16, each with its quad first and its
  // cut-out 4 further on.
  ASSERT_EQ(plants.vertices.vertexCount, 24u);
  // Reads the buffer afresh on each call and cuts it to the triangles in use, so whatever lies
  // beyond triangleCount is not compared.
  auto indices = [&] {
    const auto& ib = dynamic_cast<fakes::MemIndexBuffer&>(*plants.indices.buffer).bytes;
    std::vector<uint16_t> all(ib.size() / 2);
    std::memcpy(all.data(), ib.data(), ib.size());
    all.resize(3 * plants.indices.triangleCount);
    return all;
  };
  const std::vector<uint16_t> quads = {0, 1, 2, 2, 1, 3, 8, 9, 10, 10, 9, 11, 16, 17, 18, 18, 17, 19};
  EXPECT_EQ(indices(), quads);
  struct Case {
    float cutoutDepth;
    std::vector<uint16_t> want;
  } cases[] = {
      {10, {4, 5, 6, 6, 5, 7, 8, 9, 10, 10, 9, 11, 16, 17, 18, 18, 17, 19}},
      {60, {4, 5, 6, 6, 5, 7, 12, 13, 14, 14, 13, 15, 16, 17, 18, 18, 17, 19}},
      {0, quads},
  };
  // The rows run on one field in turn. A depth of 10 switches only the plant at 5 to its cut-out
  // (vertices 4 to 7), 60 also the one at 50 (12 to 15), and the one behind keeps its quad. The
  // last row, 0, brings all quads back, so an earlier choice must not stick.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutoutDepth);
    plants.ChoosePlantShapes(core::Identity(), c.cutoutDepth);
    EXPECT_EQ(indices(), c.want);
  }
  // The renderer's depth follows its back buffer and the camera's lens: twice
  // the pixels across, twice as far.
  auto r = render::CreateRenderer(&device, 107, render::kDeepColour, render::kLightColour, 3);
  scene::Camera camera;
  camera.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
  camera.SetProjection(640, 480, scene::ViewKind::Center);
  r->UpdateRenderer({&device, &camera, 0});
  const float narrow = r->plantCutoutDepth;
  // Only the width changes between the two updates; the camera is the same, so the difference in
  // depth comes from the back buffer alone.
  r->backBufferWidth *= 2;
  r->UpdateRenderer({&device, &camera, 0});
  // What doubles is the depth plus 1.5, not the depth itself: 10 would become 2 * 11.5 - 1.5 =
  // 21.5.
  EXPECT_NEAR(r->plantCutoutDepth + 1.5f, 2 * (narrow + 1.5f), 1e-3f);
  EXPECT_GT(narrow, 0.0f);
}

// With no fixtures set, the field has neither plants nor a texture, and drawing it must still
// work: the pass issues its draw call with 0 vertices and 0 triangles instead of leaving it out.
TEST_F(BillboardTest, MissingPositionsGiveAnEmptyField) {
  render::PlantField plants;
  plants.BuildPlantField(&device, 143, 162);
  EXPECT_EQ(plants.count, 0u);
  EXPECT_EQ(plants.texture, nullptr);
  auto renderer =
      render::CreateRenderer(&device, 107, render::kDeepColour, render::kLightColour, 3);
  // Drops the calls made while building, so that the search sees only those of the pass.
  device.ClearCalls();
  renderer->DrawPlantPass(&plants);
  EXPECT_GE(FindCall(Text("DrawIndexedPrimitive", {4, 0, 0, 0, 0})), 0);
}

TEST_F(BillboardTest, PlantAndShaftPassSequences) {
  AddTextureFixtures();
  // Two positions and no cut-out asset, so the draw call below covers 8 vertices and 4 triangles.
  fixtures.bytes[143] = Floats({1, -8, 2, 3, -7, 5});
  auto renderer =
      render::CreateRenderer(&device, 107, render::kDeepColour, render::kLightColour, 3);
  render::PlantField plants;
  plants.BuildPlantField(&device, 143, 162);
  render::LightShaft shafts[2];
  shafts[0].BuildLightShaft(&device, cache, 149, {-15, -6, -8}, {21, -3, 0.5f, 7, 8}, 1);
  shafts[1].BuildLightShaft(&device, cache, 149, {28, -6, 27}, {21, -3, 0.6f, -6, -6}, 0.9f);
  render::LightShaft* list[] = {&shafts[0], &shafts[1]};
  // Call arguments are kept as doubles, so the program handles are converted for the comparison.
  const double prog = renderer->programs.SwayBillboardProgram;
  const double board = renderer->programs.BillboardProgram;
  device.ClearCalls();
  renderer->DrawPlantPass(&plants);
  renderer->DrawShaftPass(list);
  // Objects show up in the recorded calls by serial number, which tells which texture or buffer
  // was bound.
  auto serial = [](const void* p) { return double(RecordingDevice::SerialOf(p)); };
  // The whole sequence is compared, so an added, missing or reordered call fails. Each pass puts
  // back the states it leans on: 27 ends at 0 and 28 at 1, and the plants also return 14 to 1.
  // Constant 21 is set before each shaft's draw and once more after the last.
  const std::vector<std::string> expected = {
      Text("SetRenderState", {28, 0}),
      Text("SetVertexShader", {prog}),
      Text("SetVertexShaderConstant", {16, 4}),
      Text("SetVertexShaderConstant", {4, 4}),
      Text("SetVertexShaderConstant", {24, 1}),
      Text("SetVertexShaderConstant", {25, 1}),
      Text("SetRenderState", {27, 1}),
      Text("SetRenderState", {19, 5}),
      Text("SetRenderState", {20, 6}),
      Text("SetTextureStageState", {0, 4, 4}),
      Text("SetRenderState", {14, 0}),
      Text("SetTexture", {0, serial(plants.texture.Get())}),
      Text("SetIndices", {serial(plants.indices.buffer.Get()), 0}),
      Text("SetStreamSource", {0, serial(plants.vertices.buffer.Get()), 32}),
      Text("DrawIndexedPrimitive", {4, 0, 8, 0, 4}),
      Text("SetRenderState", {14, 1}),
      Text("SetVertexShaderConstant", {21, 1}),
      Text("SetRenderState", {27, 0}),
      Text("SetRenderState", {28, 1}),
      // Shafts.
      Text("SetVertexShader", {board}),
      Text("SetVertexShaderConstant", {16, 4}),
      Text("SetVertexShaderConstant", {4, 4}),
      Text("SetVertexShaderConstant", {25, 1}),
      Text("SetRenderState", {28, 0}),
      Text("SetRenderState", {27, 1}),
      Text("SetRenderState", {19, 5}),
      Text("SetRenderState", {20, 6}),
      Text("SetTextureStageState", {0, 4, 4}),
      Text("SetVertexShaderConstant", {21, 1}),
      Text("SetTexture", {0, serial(shafts[0].texture.Get())}),
      Text("SetStreamSource", {0, serial(shafts[0].vertices.buffer.Get()), 32}),
      Text("DrawPrimitive", {5, 0, 2}),
      Text("SetVertexShaderConstant", {21, 1}),
      Text("SetTexture", {0, serial(shafts[1].texture.Get())}),
      Text("SetStreamSource", {0, serial(shafts[1].vertices.buffer.Get()), 32}),
      Text("DrawPrimitive", {5, 0, 2}),
      Text("SetVertexShaderConstant", {21, 1}),
      Text("SetRenderState", {27, 0}),
      Text("SetRenderState", {28, 1}),
  };
  EXPECT_EQ(device.CallTexts(), expected);
  // The call texts give only a constant's register and count, so its value is read from the
  // device. It must end as all ones, or the second shaft's colour, with its intensity of 0.9,
  // would carry over into whatever is drawn next.
  EXPECT_EQ(std::vector<float>(device.Constant(21), device.Constant(21) + 4), V4(1, 1, 1, 1));
}

}  // namespace
}  // namespace render_test
