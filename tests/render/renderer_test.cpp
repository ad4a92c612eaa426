// The Renderer on the recording device: creation, device set-up, background,
// and the whole ordered frame with the states each pass sets and restores.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <cmath>
#include <memory>

#include "assets/asset_table.h"
#include "render/light_shafts.h"
#include "render/plant_field.h"
#include "render/renderer.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "tests/render/render_fixture.h"

namespace render_test {
namespace {

using fakes::RecordingDevice;
using gfx::RenderState;
using gfx::TextureStageState;
using render::Renderer;

// Expected calls are spelt by the same Text() that the log uses, so number formatting cannot make
// the two differ. The braces take doubles, and C++ rejects a narrowing conversion from a
// non-constant integer there, which is why handles and serials held in variables are turned into
// double first.
std::string Text(const char* name, std::initializer_list<double> args) {
  return fakes::Call{name, args, {}}.Text();
}

// Copies the vertices out of the fake buffer's bytes: 80 bytes at 20 per vertex give 4. The
// division drops an incomplete last vertex, so a wrong buffer size shows up in the count. The
// reference cast throws std::bad_cast if the buffer is not a MemVertexBuffer; the pointer must not
// be null.
std::vector<render::BackgroundVertex> QuadVertices(gfx::VertexBuffer* buffer) {
  const auto& bytes = dynamic_cast<fakes::MemVertexBuffer&>(*buffer).bytes;
  std::vector<render::BackgroundVertex> v(bytes.size() / sizeof(render::BackgroundVertex));
  std::memcpy(v.data(), bytes.data(), v.size() * sizeof v[0]);
  return v;
}

// Puts a Vec4 in the form that Reg and V4 return, so EXPECT_EQ compares the four components
// exactly, with no tolerance.
std::vector<float> Vec(const core::Vec4& v) { return {v.x, v.y, v.z, v.w}; }

class RendererTest : public RenderTest {
 protected:
  std::unique_ptr<Renderer> Create(int32_t brightness) {
    // What the device supports, prefers and measures has to be set before this call, because the
    // renderer chooses its programs and sizes its quads while it is created. Tests that look at
    // the initial constants and states call SetupRendererDevice on the result.
    return render::CreateRenderer(&device, assets::id::kCausticFrames, render::kDeepColour,
                                  render::kLightColour, brightness);
  }
};

TEST_F(RendererTest, CreatesProgramsFramesAndQuadsAndReleasesThem) {
  AddTextureFixtures();
  fixtures.bytes.erase(120);  // frame 13 missing: stays null
  // Taken before the inner block, whose end destroys the renderer, so the comparison after the
  // block shows whether each device object it made was released.
  const int before = device.LiveObjects();
  {
    auto r = Create(3);
    for (int i = 0; i < render::kCausticFrameCount; ++i) {
      if (i == 13) {
        EXPECT_EQ(r->causticFrames[i], nullptr);
        continue;
      }
      // ASSERT rather than EXPECT, since the next line dereferences the pointer.
      ASSERT_NE(r->causticFrames[i], nullptr) << i;
      EXPECT_EQ(r->causticFrames[i]->GetLevelCount(), 1u) << "caustic frames have no mip levels";
    }
    EXPECT_NE(r->programs.StaticLitProgram, 0u);
    EXPECT_EQ(r->deepColour, 0x468E94u);
    EXPECT_EQ(r->lightColour, 0x71B9BEu);
    EXPECT_EQ(r->brightness, 3);
    // 80 bytes are four vertices of 20 bytes, the stride the quads are later bound with, and 0x44
    // is the vertex format they pass to SetVertexShader.
    EXPECT_GE(FindCall(Text("CreateVertexBuffer", {80, 8, 0x44, 1})), 0);
  }
  EXPECT_EQ(device.LiveObjects(), before);

  // A hundred rebuilds hold one renderer's worth of objects at most.
  std::unique_ptr<Renderer> r;
  r = Create(3);
  const int one = device.LiveObjects();
  // The new renderer is built before the assignment destroys the old one, so two exist for a
  // moment in each round. The count is therefore taken after the loop, when one is left.
  for (int i = 0; i < 100; ++i) r = Create(3);
  EXPECT_EQ(device.LiveObjects(), one);
  r.reset();
  EXPECT_EQ(device.LiveObjects(), before);
}

TEST_F(RendererTest, BackgroundQuadsAt640x480) {
  auto r = Create(3);
  const auto band = QuadVertices(r->bandQuad.buffer.Get());
  const auto upper = QuadVertices(r->upperQuad.buffer.Get());
  ASSERT_EQ(band.size(), 4u);
  ASSERT_EQ(upper.size(), 4u);
  // Vertices run bottom left, top left, bottom right, top right, the order in which a strip of
  // four vertices covers a rectangle with two triangles. Even indices are thus the lower edge and
  // odd ones the upper.
  const float x[4] = {0, 0, 640, 640};
  // The band blends from the deep colour at y 252.6 up to the light colour at y 165.5, while the
  // upper quad reaches from the top of the screen down to 240, half the height. Between 165.5 and
  // 240 the two overlap, so the band has to be drawn second to be seen there.
  const float bandY[4] = {252.63158f, 165.51724f, 252.63158f, 165.51724f};
  const uint32_t bandColour[4] = {0x468E94, 0x71B9BE, 0x468E94, 0x71B9BE};
  const float upperY[4] = {240, 0, 240, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(band[i].x, x[i]);
    EXPECT_EQ(band[i].y, bandY[i]) << i;
    EXPECT_EQ(band[i].colour, bandColour[i]);
    EXPECT_EQ(upper[i].x, x[i]);
    EXPECT_EQ(upper[i].y, upperY[i]);
    EXPECT_EQ(upper[i].colour, 0x71B9BEu);
    // At the far end of the depth range, where the clear leaves every pixel.
    EXPECT_EQ(band[i].z, 1.0f);
    EXPECT_EQ(upper[i].z, 1.0f);
    EXPECT_EQ(band[i].rhw, 1.0f);
  }
  // Each renderer sizes its quads to its own back buffer.
  device.SetBackBufferSize(1024, 768);
  auto wide = Create(3);
  // Vertex 2 lies on the right edge and vertex 0 on the lower one, so these two values show both
  // dimensions: the full width of 1024 and half the height, 768 / 2 = 384.
  EXPECT_EQ(QuadVertices(wide->upperQuad.buffer.Get())[2].x, 1024.0f);
  EXPECT_EQ(QuadVertices(wide->upperQuad.buffer.Get())[0].y, 384.0f);

  // A device that would rather not shade the upper quad under the band gets
  // it ending on the band's top edge, the band as before.
  device.SetBackBufferSize(640, 480);
  // Set before Create, because the quad's lower edge is fixed in its vertex buffer and not chosen
  // when drawing.
  device.SetPrefersNoOverdraw(true);
  auto trimmed = Create(3);
  const auto trimmedUpper = QuadVertices(trimmed->upperQuad.buffer.Get());
  const auto sameBand = QuadVertices(trimmed->bandQuad.buffer.Get());
  ASSERT_EQ(trimmedUpper.size(), 4u);
  ASSERT_EQ(sameBand.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    // Odd vertices stay at the top of the screen; even ones move from 240 up to 165.51724, the
    // band's upper edge, so the quads meet without overlapping.
    EXPECT_EQ(trimmedUpper[i].y, i % 2 ? 0.0f : bandY[1]) << i;
    EXPECT_EQ(trimmedUpper[i].colour, 0x71B9BEu);
    EXPECT_EQ(sameBand[i].y, bandY[i]) << i;
  }
}

TEST_F(RendererTest, DrawBackgroundSequence) {
  auto r = Create(3);
  scene::Camera camera;
  camera.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
  camera.SetProjection(640, 480, scene::ViewKind::Center);
  r->UpdateRenderer({&device, &camera, 0});
  // Drops the calls of creation and update, so the whole log can be compared with the expected
  // list and any extra call fails the test.
  device.ClearCalls();
  r->DrawBackground();
  const double upper = RecordingDevice::SerialOf(r->upperQuad.buffer.Get());
  const double band = RecordingDevice::SerialOf(r->bandQuad.buffer.Get());
  // The clear fills colour with the deep colour and depth with 1, the depth of the background
  // quads. The expected SetTransform text names just the transform, not its matrix, so the matrix
  // is compared element by element at the end of the test.
  const std::vector<std::string> expected = {
      Text("Clear", {0, 3, 0x468E94, 1, 0}),
      Text("SetTransform", {2}),
  };
  EXPECT_EQ(device.CallTexts(), expected);
  // The quads come after the opaque passes; their own states are restored.
  device.ClearCalls();
  r->DrawBackgroundQuads();
  // States 14 and 28 are depth writing and fog in Direct3D's numbering; both go off before the
  // quads and back on after them. The upper quad precedes the band because both lie at depth 1:
  // with a less-or-equal test the later one wins where they overlap.
  const std::vector<std::string> quads = {
      Text("SetRenderState", {14, 0}),
      Text("SetRenderState", {28, 0}),
      Text("SetTexture", {0, 0}),
      Text("SetVertexShader", {0x44}),
      Text("SetStreamSource", {0, upper, 20}),
      Text("DrawPrimitive", {5, 0, 2}),
      Text("SetStreamSource", {0, band, 20}),
      Text("DrawPrimitive", {5, 0, 2}),
      Text("SetRenderState", {14, 1}),
      Text("SetRenderState", {28, 1}),
  };
  EXPECT_EQ(device.CallTexts(), quads);
  const core::Matrix& view = device.TransformValue(gfx::TransformState::VIEW);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(view(i, j), camera.view(i, j));
}

TEST_F(RendererTest, SetupLoadsInitialConstantsAndStates) {
  auto r = Create(3);
  r->SetupRendererDevice();
  // Copies four floats starting at the register, so the result can be compared with V4 and later
  // constant loads cannot change it.
  auto reg = [&](uint32_t i) { return std::vector<float>(device.Constant(i), device.Constant(i) + 4); };
  EXPECT_EQ(reg(20), V4(0, 1, 0, 0));
  EXPECT_EQ(reg(21), V4(1, 1, 1, 1));
  EXPECT_EQ(reg(22), V4(0.25f, 0.25f, 0.25f, 0.25f));
  EXPECT_EQ(reg(25), V4(1.0f, 0.5f, 0.2f, 0.05f));
  EXPECT_EQ(reg(36), V4(1.2f, 0.02f, 0, 0));
  // The renderer keeps its own copy of the c36 value. Caustic passes load another vector into that
  // register, so the normal one has to be put back after them.
  EXPECT_EQ(Vec(r->fogVector), V4(1.2f, 0.02f, 0, 0));
  EXPECT_EQ(device.RenderStateValue(RenderState::FOGENABLE), 1u);
  EXPECT_EQ(device.RenderStateValue(RenderState::FOGCOLOR), 0x468E94u);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::COLOROP), gfx::TOP::MODULATE);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::COLORARG1), gfx::TA::TEXTURE);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::COLORARG2), gfx::TA::DIFFUSE);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::ALPHAOP), gfx::TOP::MODULATE);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::ALPHAARG1), gfx::TA::TEXTURE);
  EXPECT_EQ(device.StageStateValue(0, TextureStageState::ALPHAARG2), gfx::TA::DIFFUSE);
  // The same number as the table's row for brightness 3 in the Caustics test, which ties the
  // renderer's vector to the setting it was created with.
  EXPECT_FLOAT_EQ(r->causticFogVector.x, 0.36585367f);
}

TEST(Caustics, BrightnessTable) {
  struct Row {
    int brightness;
    float a, k;
  };
  // The rows fit x = 60 / (209 - 15 * brightness) and y = x / 60. For brightness 3 the divisor is
  // 209 - 45 = 164, so x is 60 / 164 = 0.36585 and y is 1 / 164 = 0.0060976. Brightness 1 has no
  // row, as it draws no caustic passes.
  const Row rows[] = {{2, 0.33519554f, 0.0055865920f}, {3, 0.36585367f, 0.0060975607f},
                      {4, 0.40268457f, 0.0067114094f}, {5, 0.44776121f, 0.0074626864f},
                      {6, 0.50420171f, 0.0084033618f}, {7, 0.57692307f, 0.0096153850f},
                      {8, 0.67415732f, 0.011235955f},  {9, 0.81081080f, 0.013513514f}};
  for (const Row& row : rows) {
    const core::Vec4 v = render::CausticFogVector(row.brightness, 60.0f);
    EXPECT_FLOAT_EQ(v.x, row.a) << row.brightness;
    EXPECT_FLOAT_EQ(v.y, row.k) << row.brightness;
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);
  }
  // Values outside 1 ... 9 are not checked by the settings; they still give
  // finite vectors (h - 1 is never 0 for an integer setting).
  for (int b : {0, 10, 14, -5, 1000000000}) {
    const core::Vec4 v = render::CausticFogVector(b, 60.0f);
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << b;
  }
}

TEST(Caustics, FrameAndVectorFollowSceneTime) {
  // One second of scene time runs through 32 frames: the fractional part times 32, cut to an
  // integer. 0.999 gives 31.97 and so frame 31, 1.03125 leaves 0.03125 and gives frame 1, and 2.5
  // gives 16 just as 0.5 does.
  const std::pair<float, int> frames[] = {{0.5f, 16}, {0.999f, 31}, {1.0f, 0}, {1.03125f, 1},
                                          {0.0f, 0},  {2.5f, 16}};
  for (auto [t, frame] : frames) EXPECT_EQ(render::CausticFrameAt(t), frame) << t;
  EXPECT_EQ(render::CausticFrameAt(-0.5f), -16);  // keeps the sign, as C's remainder does
  // A float this large has no fractional part, so the remainder is 0. NaN has to be caught
  // separately, because converting it to an integer is undefined in C++.
  EXPECT_EQ(render::CausticFrameAt(1e30f), 0);
  EXPECT_EQ(render::CausticFrameAt(NAN), 0);

  EXPECT_EQ(Vec(render::CausticVectorAt(0)), V4(0.05f, 0.05f, 0, 0.1f));
  // A quarter turn in radians: z has risen from 0 to 0.125 and w has fallen from 0.1 to 0. The
  // float nearest to pi / 2 is not exact, so w comes out as a tiny remainder. It needs an absolute
  // tolerance, since EXPECT_FLOAT_EQ allows only a few units in the last place, which is next to
  // nothing around zero.
  const core::Vec4 quarter = render::CausticVectorAt(1.5707964f);
  EXPECT_FLOAT_EQ(quarter.z, 0.125f);
  EXPECT_NEAR(quarter.w, 0.0f, 1e-7f);
}

TEST_F(RendererTest, NegativeFrameNeverIndexesOutside) {
  AddTextureFixtures();
  auto r = Create(3);
  // The stored frame is -16, which used directly would read before the start of the array.
  // CurrentCausticTexture has to bring it into 0 ... 31 first; here -16 + 32 = 16.
  r->causticFrame = render::CausticFrameAt(-0.5f);
  EXPECT_EQ(r->CurrentCausticTexture(), r->causticFrames[16]);
}

// A small scene: two static meshes, a fish, a shark, two shafts, plants, water.
class FrameTest : public RendererTest {
 protected:
  void Build(int32_t brightness) {
    // Comes before Create, which loads the caustic frames from the fixtures; a frame whose asset
    // is missing then stays null.
    AddTextureFixtures();
    // Six floats, three to a plant, make two plants. Each becomes a quad of 4 vertices and 2
    // triangles, which is why the plant draw is expected with 8 vertices and 4 triangles.
    fixtures.bytes[143] = Floats({1, -8, 2, -3, -7, 5});
    camera.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
    camera.SetProjection(640, 480, scene::ViewKind::Center);
    renderer = Create(brightness);
    // Loads the constants and states that the opaque passes rely on, so it has to run before the
    // first Frame.
    renderer->SetupRendererDevice();
    water = render::CreateWaterSurface(&device, 3, 10);
    water->level = 10.0f;
    water->farEdge = 0.82f;
    water->SetupWaterMaterial(&device);
    device.CreateCubeTexture(8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, cube.Put());
    FillMesh(o->seabed, 30, 12);
    FillMesh(o->rock, 20, 9);
    FillFish(o->fish, 15, 7);
    FillShark(o->shark, 25, 11);
    // Pose and weights are set once here and not in Frame, so the shark and the fish keep the same
    // blend in each frame of a test and the checks can read it from the nodes afterwards.
    o->shark.UpdateKeyframe(1.25f);
    o->fish.UpdateWeights(0.3f);
    o->shafts[0].BuildLightShaft(&device, cache, 149, {-15, -6, -8}, {21, -3, 0.5f, 7, 8}, 1.0f);
    o->shafts[1].BuildLightShaft(&device, cache, 149, {-14.5f, -6, -8}, {21, -3, 0.3f, 9, 10},
                                 0.57f);
    o->plants.BuildPlantField(&device, 143, 162);
    // These lists hold plain pointers into *o. A test that replaces o must call Build again before
    // it calls Frame, or the lists point at destroyed objects. The order, seabed before rock, is
    // what the draw-order checks count on.
    statics = {&o->seabed, &o->rock};
    fishes = {&o->fish};
    sharks = {&o->shark};
    shaftList = {&o->shafts[0], &o->shafts[1]};
    inputs.water = water.get();
    inputs.environmentCube = cube.Get();
    inputs.staticList = statics;
    inputs.fishList = fishes;
    inputs.sharkList = sharks;
    // The lit and the caustic shark lists are separate inputs. They match here; a test that
    // empties just this one gets sharks that are lit but receive no caustics.
    inputs.sharkCausticList = sharks;
    inputs.shaftList = shaftList;
    inputs.plants = &o->plants;
    inputs.extraPasses = brightness != 1;
  }

  // One frame's update and drawing; returns the index of its first call.
  size_t Frame(float t) {
    // The camera goes first, because the renderer and the water take their matrices from it in the
    // updates that follow.
    camera.UpdateCamera(t);
    renderer->UpdateRenderer({&device, &camera, t});
    for (auto& shaft : o->shafts) shaft.UpdateLightShaft(t);
    o->plants.UpdatePlantField(t);
    water->UpdateWaterSurface(camera.view, camera.projection);
    // Marks where drawing begins, after the updates. The log is not cleared, so searches from this
    // index see one frame, while StateBefore replays from the first call and also sees what set-up
    // and earlier frames left behind.
    const size_t start = device.Calls().size();
    renderer->DrawBackground();
    renderer->DrawScene(inputs);
    return start;
  }
  // Lists each bind in order, repeats included, so comparing with an exact list also catches a
  // program bound twice. A value is either a program handle or a vertex format code, as
  // SetVertexShader takes both.
  std::vector<uint32_t> ShadersFrom(size_t start) const {
    std::vector<uint32_t> out;
    const auto& calls = device.Calls();
    for (size_t i = start; i < calls.size(); ++i)
      if (calls[i].name == "SetVertexShader") out.push_back(uint32_t(calls[i].args[0]));
    return out;
  }
  // callIndex counts in the same log as Calls(), which makes it comparable with start. The result
  // points at the device's own draw records instead of copying them, so it is fetched anew after
  // each frame.
  std::vector<const fakes::DrawRecord*> DrawsFrom(size_t start) const {
    std::vector<const fakes::DrawRecord*> out;
    for (const auto& d : device.Draws())
      if (d.callIndex >= start) out.push_back(&d);
    return out;
  }
  // The states every opaque pass relies on, in effect at call index.
  void ExpectOpaqueStates(size_t index, const fakes::DrawRecord& d, const char* what) {
    SCOPED_TRACE(what);
    // The last argument is the value assumed if the state was never set. Depth test, depth writing
    // and blending fall back to what is expected, so leaving them alone passes. Fog falls back to
    // 0 and is expected as 1, so it must really have been switched on.
    EXPECT_EQ(StateBefore(index, RenderState::ZENABLE, 1), 1u);
    EXPECT_EQ(StateBefore(index, RenderState::ZWRITEENABLE, 1), 1u);
    EXPECT_EQ(StateBefore(index, RenderState::ALPHABLENDENABLE, 0), 0u);
    EXPECT_EQ(StateBefore(index, RenderState::FOGENABLE, 0), 1u);
    EXPECT_EQ(StateBefore(index, RenderState::FOGCOLOR, 0), 0x468E94u);
    EXPECT_EQ(StateBefore(index, RenderState::FOGVERTEXMODE, 0), gfx::FOG::NONE);
    EXPECT_EQ(StageStateBefore(index, 0, TextureStageState::COLOROP, 0), gfx::TOP::MODULATE);
    EXPECT_EQ(StageStateBefore(index, 0, TextureStageState::TEXTURETRANSFORMFLAGS, 0),
              gfx::TTFF::DISABLE);
    EXPECT_EQ(StageStateBefore(index, 0, TextureStageState::TEXCOORDINDEX, 0), 0u);
    EXPECT_EQ(StageStateBefore(index, 1, TextureStageState::COLOROP, 0), gfx::TOP::DISABLE);
    // The registers come from the draw's own record, as they were when it ran. Other passes
    // overwrite c21, c22 and c36, so this also shows that they were put back in time.
    EXPECT_EQ(Reg(d, 21), V4(1, 1, 1, 1));
    EXPECT_EQ(Reg(d, 22), V4(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(Reg(d, 36), V4(1.2f, 0.02f, 0, 0));
  }

  // C++ destroys the members of a derived class before those of its base, so the renderer, water,
  // cube and scene objects release their resources while the base's device and cache still exist.
  scene::Camera camera;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<render::WaterSurface> water;
  gfx::Ref<gfx::CubeTexture> cube;
  // Held apart so a test can destroy them like the Scene does.
  struct Objects {
    scene::MeshNode seabed, rock;
    scene::MorphMeshNode fish;
    scene::KeyframeMeshNode shark;
    render::LightShaft shafts[2];
    render::PlantField plants;
  };
  std::unique_ptr<Objects> o = std::make_unique<Objects>();
  std::vector<scene::MeshNode*> statics;
  std::vector<scene::MorphMeshNode*> fishes;
  std::vector<scene::KeyframeMeshNode*> sharks;
  std::vector<render::LightShaft*> shaftList;
  render::SceneDrawInputs inputs;
};

TEST_F(FrameTest, EightPassesInOrderWithTheirStates) {
  Build(3);
  const auto& p = renderer->programs;
  // The second frame starts from whatever the first left set, so a state that is not restored
  // shows up there even if the first frame was right. Time 0.5 selects caustic frame 16, and
  // 0.53125 = 17 / 32 selects frame 17.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
    const size_t start = Frame(frame == 0 ? 0.5f : 0.53125f);
    // Nine binds: the eight passes, plus the background quads between the caustics and the plants.
    const std::vector<uint32_t> shaders = {
        render::kWaterFvf,        p.StaticLitProgram,     p.MorphLitProgram,
        p.KeyframeLitProgram,     p.StaticCausticProgram, p.KeyframeCausticProgram,
        render::kBackgroundFvf,   p.SwayBillboardProgram, p.BillboardProgram};
    EXPECT_EQ(ShadersFrom(start), shaders);

    // Draw numbers below follow the pass order: 0 water, 1 and 2 static, 3 fish, 4 shark, 5 to 7
    // caustics, 8 and 9 background, 10 plants, 11 and 12 shafts. The size is asserted first
    // because the checks index by these numbers.
    const auto draws = DrawsFrom(start);
    // Water 1, static 2, fish 1, shark 1, caustics 2 + 1, background 2, plants 1, shafts 2.
    ASSERT_EQ(draws.size(), 13u);
    const auto& calls = device.Calls();
    auto callOf = [&](int i) { return calls[draws[i]->callIndex]; };

    EXPECT_EQ(callOf(0).Text(), Text("DrawIndexedPrimitive", {4, 0, 8192, 0, 16002}));
    // Water is fogged with the light colour, so the deep colour has to be set again before the
    // static pass; ExpectOpaqueStates looks for it there.
    EXPECT_EQ(StateBefore(draws[0]->callIndex, RenderState::FOGCOLOR, 0), 0x71B9BEu);
    EXPECT_EQ(draws[0]->texture0, RecordingDevice::SerialOf(cube.Get()));

    // Static, fish and shark passes: one indexed draw per node with its own buffers.
    EXPECT_EQ(callOf(1).Text(), Text("DrawIndexedPrimitive", {4, 0, 30, 0, 12}));
    EXPECT_EQ(callOf(2).Text(), Text("DrawIndexedPrimitive", {4, 0, 20, 0, 9}));
    EXPECT_EQ(draws[1]->texture0, RecordingDevice::SerialOf(o->seabed.texture.Get()));
    EXPECT_EQ(draws[2]->streams[0], RecordingDevice::SerialOf(o->rock.vertices.buffer.Get()));
    EXPECT_EQ(callOf(3).Text(), Text("DrawIndexedPrimitive", {4, 0, 15, 0, 7}));
    EXPECT_EQ(callOf(4).Text(), Text("DrawIndexedPrimitive", {4, 0, 25, 0, 11}));
    for (int i = 1; i <= 4; ++i) ExpectOpaqueStates(draws[i]->callIndex, *draws[i], "opaque");
    EXPECT_EQ(Reg(*draws[1], 20), V4(0, 1, 0, 0));
    EXPECT_EQ(Reg(*draws[3], 24),
              V4(o->fish.weights[0], o->fish.weights[1], o->fish.weights[2], o->fish.weights[3]));
    EXPECT_EQ(Reg(*draws[4], 24), V4(o->shark.blend[0], o->shark.blend[1], o->shark.blend[2], o->shark.blend[3]));
    // Stream 1 carries the pose after the current one, for blending between the two. FillShark
    // makes poses[4] the same buffer as poses[0], so poseIndex + 1 stays valid for index 3 and
    // leads back to the first pose.
    EXPECT_EQ(draws[4]->streams[1],
              RecordingDevice::SerialOf(o->shark.poses[o->shark.poseIndex + 1].buffer.Get()));
    // Node matrices go in transposed: c4 holds the first column.
    EXPECT_EQ(Reg(*draws[1], 4), V4(o->seabed.worldViewProjection(0, 0), o->seabed.worldViewProjection(1, 0),
                                    o->seabed.worldViewProjection(2, 0), o->seabed.worldViewProjection(3, 0)));

    // Static caustic pass: additive, black fog, the frame of this scene time, no node texture.
    const uint32_t caustic =
        RecordingDevice::SerialOf(renderer->causticFrames[frame == 0 ? 16 : 17].Get());
    // Both blend factors are ONE, so caustic light is added to what is already on screen. Fog must
    // be black here: a distant surface then fades towards adding nothing, where a coloured fog
    // would brighten it.
    for (int i = 5; i <= 7; ++i) {
      const size_t at = draws[i]->callIndex;
      EXPECT_EQ(StateBefore(at, RenderState::ALPHABLENDENABLE, 0), 1u);
      EXPECT_EQ(StateBefore(at, RenderState::SRCBLEND, 0), gfx::BLEND::ONE);
      EXPECT_EQ(StateBefore(at, RenderState::DESTBLEND, 0), gfx::BLEND::ONE);
      EXPECT_EQ(StateBefore(at, RenderState::FOGCOLOR, 0), 0u);
      EXPECT_EQ(draws[i]->texture0, caustic);
      EXPECT_EQ(Reg(*draws[i], 36), Vec(renderer->causticFogVector));
    }
    EXPECT_EQ(Reg(*draws[5], 24), Vec(renderer->causticVector));
    EXPECT_EQ(Reg(*draws[5], 22), V4(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(Reg(*draws[7], 22), V4(0, 0, 0, 0));
    EXPECT_EQ(Reg(*draws[7], 25), V4(0, 1, 0, 0)) << "same texture scale in every frame";

    // Background: after the opaque passes, tested against the depth the clear
    // left (its quads lie at depth 1), writing none, unfogged and untextured.
    for (int i = 8; i <= 9; ++i) {
      const size_t at = draws[i]->callIndex;
      EXPECT_EQ(callOf(i).Text(), Text("DrawPrimitive", {5, 0, 2}));
      EXPECT_EQ(StateBefore(at, RenderState::ZENABLE, 1), 1u);
      // The quads lie at exactly the cleared depth of 1, so they pass a less-or-equal test where
      // nothing was drawn and fail behind the opaque meshes. A strict less test left over from
      // another pass would make them vanish.
      EXPECT_EQ(StateBefore(at, RenderState::ZFUNC, gfx::CMP::LESSEQUAL), gfx::CMP::LESSEQUAL);
      EXPECT_EQ(StateBefore(at, RenderState::ZWRITEENABLE, 1), 0u);
      EXPECT_EQ(StateBefore(at, RenderState::FOGENABLE, 1), 0u);
      EXPECT_EQ(StateBefore(at, RenderState::ALPHABLENDENABLE, 0), 0u);
      EXPECT_EQ(draws[i]->texture0, 0u);
    }
    EXPECT_EQ(draws[8]->streams[0], RecordingDevice::SerialOf(renderer->upperQuad.buffer.Get()));
    EXPECT_EQ(draws[9]->streams[0], RecordingDevice::SerialOf(renderer->bandQuad.buffer.Get()));

    // Plants: one draw of all quads, fog and depth writes off, blended.
    const size_t plantAt = draws[10]->callIndex;
    EXPECT_EQ(callOf(10).Text(), Text("DrawIndexedPrimitive", {4, 0, 8, 0, 4}));
    EXPECT_EQ(StateBefore(plantAt, RenderState::FOGENABLE, 1), 0u);
    EXPECT_EQ(StateBefore(plantAt, RenderState::ZWRITEENABLE, 1), 0u);
    EXPECT_EQ(StateBefore(plantAt, RenderState::ALPHABLENDENABLE, 0), 1u);
    EXPECT_EQ(StateBefore(plantAt, RenderState::SRCBLEND, 0), gfx::BLEND::SRCALPHA);
    EXPECT_EQ(StateBefore(plantAt, RenderState::DESTBLEND, 0), gfx::BLEND::INVSRCALPHA);
    EXPECT_EQ(StageStateBefore(plantAt, 0, TextureStageState::ALPHAOP, 0), gfx::TOP::MODULATE);
    EXPECT_EQ(Reg(*draws[10], 24), Vec(o->plants.swayVector));
    EXPECT_EQ(Reg(*draws[10], 25), V4(-0.5f, 0, 2, -1));
    EXPECT_EQ(Reg(*draws[10], 21), V4(1, 1, 1, 1));
    // c16 ... c19 hold the view matrix itself (rows), c4 the view-projection transposed.
    EXPECT_EQ(Reg(*draws[10], 16), V4(camera.view(0, 0), camera.view(0, 1), camera.view(0, 2),
                                      camera.view(0, 3)));
    const core::Matrix vp = core::Multiply(camera.view, camera.projection);
    EXPECT_EQ(Reg(*draws[10], 5), V4(vp(0, 1), vp(1, 1), vp(2, 1), vp(3, 1)));

    // Shafts: each with its own colour, fog off, depth writes on.
    for (int i = 11; i <= 12; ++i) {
      // Draw 11 is shaft 0 and draw 12 is shaft 1. Each loads its own colour into c21, which is
      // why the checks after the frame expect that register back at ones.
      const size_t at = draws[i]->callIndex;
      EXPECT_EQ(callOf(i).Text(), Text("DrawPrimitive", {5, 0, 2}));
      EXPECT_EQ(StateBefore(at, RenderState::FOGENABLE, 1), 0u);
      EXPECT_EQ(StateBefore(at, RenderState::ZWRITEENABLE, 1), 1u);
      EXPECT_EQ(StateBefore(at, RenderState::ALPHABLENDENABLE, 0), 1u);
      EXPECT_EQ(Reg(*draws[i], 21), Vec(o->shafts[i - 11].colour));
      EXPECT_EQ(Reg(*draws[i], 25), V4(0, 1, 0, 0));
      EXPECT_EQ(draws[i]->streams[0],
                RecordingDevice::SerialOf(o->shafts[i - 11].vertices.buffer.Get()));
    }

    // What the frame leaves behind: the restored states and the persisting ones.
    const size_t end = device.Calls().size();
    EXPECT_EQ(StateBefore(end, RenderState::ALPHABLENDENABLE, 0), 0u);
    EXPECT_EQ(StateBefore(end, RenderState::FOGENABLE, 0), 1u);
    EXPECT_EQ(StateBefore(end, RenderState::FOGCOLOR, 0), 0x468E94u);
    EXPECT_EQ(StateBefore(end, RenderState::ZWRITEENABLE, 1), 1u);
    EXPECT_EQ(StateBefore(end, RenderState::SPECULARENABLE, 0), 1u);
    EXPECT_EQ(StateBefore(end, RenderState::RANGEFOGENABLE, 0), 1u);
    EXPECT_EQ(StateBefore(end, RenderState::SRCBLEND, 0), gfx::BLEND::SRCALPHA);
    // Read from the device and not from a draw record, because these registers are restored after
    // the last draw has been recorded.
    const std::vector<float> restored[] = {
        {device.Constant(20), device.Constant(20) + 4}, {device.Constant(21), device.Constant(21) + 4},
        {device.Constant(22), device.Constant(22) + 4}, {device.Constant(36), device.Constant(36) + 4}};
    EXPECT_EQ(restored[0], V4(0, 1, 0, 0));
    EXPECT_EQ(restored[1], V4(1, 1, 1, 1));
    EXPECT_EQ(restored[2], V4(0.25f, 0.25f, 0.25f, 0.25f));
    EXPECT_EQ(restored[3], V4(1.2f, 0.02f, 0, 0));
    EXPECT_EQ(std::vector<float>(device.Constant(25), device.Constant(25) + 4), V4(0, 1, 0, 0));
  }
  // The second frame's opaque passes run with the water pass's alpha operation
  // and the shaft pass's blend factors, which persist.
  const auto draws = device.Draws();
  // Two frames of 13 draws make 26. Counting back 13 gives the second frame's water, so 12 back,
  // index 14, is its first static mesh.
  const size_t secondStatic = draws[draws.size() - 12].callIndex;
  EXPECT_EQ(StageStateBefore(secondStatic, 0, TextureStageState::ALPHAOP, 0), gfx::TOP::SELECTARG2);
  EXPECT_EQ(StateBefore(secondStatic, RenderState::SRCBLEND, 0), gfx::BLEND::SRCALPHA);
}

TEST_F(FrameTest, BrightnessOneDrawsSixPasses) {
  Build(1);
  // Without the extra passes the three caustic draws go, which leaves 13 - 3 = 10 draws and seven
  // binds.
  const size_t start = Frame(0.5f);
  const auto& p = renderer->programs;
  const std::vector<uint32_t> shaders = {render::kWaterFvf,       p.StaticLitProgram,
                                         p.MorphLitProgram,         p.KeyframeLitProgram,
                                         render::kBackgroundFvf,    p.SwayBillboardProgram,
                                         p.BillboardProgram};
  EXPECT_EQ(ShadersFrom(start), shaders);
  EXPECT_EQ(DrawsFrom(start).size(), 10u);
  EXPECT_EQ(FindCall(Text("SetRenderState", {19, 2}), start), -1) << "no additive blending";
}

// A device that adds a second light term: the lit static and shark passes
// carry the caustic light themselves and the caustic passes go, unless
// something the fused pass cannot reproduce stands in the way.
TEST_F(FrameTest, CausticsRideOnTheLitPassesWhereTheDeviceAddsLight) {
  // Set before Build, since the fused programs are made when the renderer is created.
  device.SetSupportsAddedLight(true);
  Build(3);
  const auto& p = renderer->programs;
  ASSERT_NE(p.StaticLitCausticProgram, 0u);
  ASSERT_NE(p.KeyframeLitCausticProgram, 0u);
  // Replays the SetTexture calls for stage 1 and returns the serial of the last one, or 0 if
  // nothing is bound there. Draws are compared on texture0 elsewhere, which does not show the
  // second stage.
  auto textureOnStage1Before = [&](size_t index) {
    double serial = 0;
    const auto& calls = device.Calls();
    for (size_t i = 0; i < index; ++i)
      if (calls[i].name == "SetTexture" && calls[i].args[0] == 1) serial = calls[i].args[1];
    return uint32_t(serial);
  };
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame == 0 ? "first frame" : "second frame");
    const size_t start = Frame(frame == 0 ? 0.5f : 0.53125f);
    const std::vector<uint32_t> shaders = {
        render::kWaterFvf,      p.StaticLitCausticProgram, p.MorphLitProgram,
        p.KeyframeLitCausticProgram, render::kBackgroundFvf, p.SwayBillboardProgram,
        p.BillboardProgram};
    EXPECT_EQ(ShadersFrom(start), shaders);
    const auto draws = DrawsFrom(start);
    // Water 1, static 2, fish 1, shark 1, background 2, plants 1, shafts 2.
    ASSERT_EQ(draws.size(), 10u);
    const uint32_t caustic =
        RecordingDevice::SerialOf(renderer->causticFrames[frame == 0 ? 16 : 17].Get());
    const auto fog = renderer->causticFogVector;
    // The seabed, the rock and the shark; draw 3 is the fish. As the fish come between them, the
    // added light has to be switched off after the static pass and on again for the sharks.
    for (int i : {1, 2, 4}) {
      const size_t at = draws[i]->callIndex;
      SCOPED_TRACE(i);
      EXPECT_EQ(ArgSetBetween(0, at, "SetAddedLight", 0), 1u);
      EXPECT_EQ(textureOnStage1Before(at), caustic);
      // The caustic fog goes to c37, because a fused draw needs the normal fog in c36 as well.
      // ExpectOpaqueStates checks that c36 still holds it.
      EXPECT_EQ(Reg(*draws[i], 37), V4(fog.x, fog.y, 0, 1));
      ExpectOpaqueStates(at, *draws[i], "lit with caustics");
      for (auto filter : {TextureStageState::MINFILTER, TextureStageState::MAGFILTER,
                          TextureStageState::MIPFILTER})
        EXPECT_EQ(StageStateBefore(at, 1, filter, 0), gfx::TEXF::LINEAR);
    }
    EXPECT_EQ(draws[1]->texture0, RecordingDevice::SerialOf(o->seabed.texture.Get()));
    // In the fused static pass c24 carries the caustic vector. The fused shark pass needs that
    // register for its pose weights, so there it holds the blend values, as in the plain lit pass.
    EXPECT_EQ(Reg(*draws[1], 24), Vec(renderer->causticVector));
    EXPECT_EQ(Reg(*draws[4], 25), V4(0, 1, 0, 0)) << "the shark caustic pass's texture scale";
    EXPECT_EQ(Reg(*draws[4], 24),
              V4(o->shark.blend[0], o->shark.blend[1], o->shark.blend[2], o->shark.blend[3]));
    // The fish receive none, nor anything after the sharks.
    EXPECT_EQ(ArgSetBetween(0, draws[3]->callIndex, "SetAddedLight", 0), 0u);
    EXPECT_EQ(textureOnStage1Before(draws[3]->callIndex), 0u);
    const size_t end = device.Calls().size();
    EXPECT_EQ(ArgSetBetween(0, end, "SetAddedLight", 0), 0u);
    EXPECT_EQ(textureOnStage1Before(end), 0u);
    EXPECT_EQ(FindCall(Text("SetRenderState", {19, 2}), start), -1) << "no additive pass";
  }

  // What the fused pass cannot reproduce keeps the two caustic passes.
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // In the first case the shark stays in sharkList, so a fused pass would give it caustics it
  // should not have. In the second, Frame(0.5f) selects frame 16, the one that was removed.
  const Case cases[] = {
      {"sharks lit that have no caustics",
       [&] { inputs.sharkCausticList = {}; }},
      {"no caustic texture this frame",
       [&] { renderer->causticFrames[16].Reset(); }},
  };
  // Each build fills fresh scene objects, as a rebuilt Scene does.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    o = std::make_unique<Objects>();
    Build(3);
    // Runs after Build, which would refill the lists and load the caustic frame again, and before
    // Frame, which reads them.
    c.change();
    const size_t start = Frame(0.5f);
    const std::vector<uint32_t> got = ShadersFrom(start);
    // Build has replaced the renderer, so the reference p taken earlier no longer points at living
    // programs and the handles are read again.
    const auto& now = renderer->programs;
    EXPECT_NE(std::find(got.begin(), got.end(), now.StaticCausticProgram), got.end());
    EXPECT_NE(std::find(got.begin(), got.end(), now.KeyframeCausticProgram), got.end());
    EXPECT_EQ(std::find(got.begin(), got.end(), now.StaticLitCausticProgram), got.end());
    EXPECT_EQ(FindCall(Text("SetRenderState", {255, 1}), start), -1);
  }
  // Brightness 1 draws no caustics at all, fused or not.
  o = std::make_unique<Objects>();
  Build(1);
  const size_t start = Frame(0.5f);
  const auto& q = renderer->programs;
  EXPECT_EQ(ShadersFrom(start),
            (std::vector<uint32_t>{render::kWaterFvf, q.StaticLitProgram, q.MorphLitProgram,
                                   q.KeyframeLitProgram, render::kBackgroundFvf,
                                   q.SwayBillboardProgram, q.BillboardProgram}));
}

// A device that takes a mip filter per pass gets each pass's before its
// draws, fused or not, and the stage's own back after the frame; one that
// does not (Direct3D 8) is never told, its stage states unchanged.
TEST_F(FrameTest, EachPassTellsItsMipFilterWhereTheDeviceTakesOne) {
  using gfx::PassMip::kNearest, gfx::PassMip::kNone, gfx::PassMip::kStage;
  // Means that no such call was made, so it must differ from every value the device could be
  // given.
  constexpr uint32_t kUnset = 99;
  for (bool adds : {false, true}) {
    for (bool takes : {false, true}) {
      SCOPED_TRACE(testing::Message() << "added light " << adds << ", pass mips " << takes);
      o = std::make_unique<Objects>();
      device.SetSupportsAddedLight(adds);
      device.SetSupportsPassMipFilter(takes);
      Build(3);
      const size_t start = Frame(0.5f);
      // Set in this frame (the device records every build's calls).
      auto passMipBefore = [&](size_t index) {
        return ArgSetBetween(start, index, "SetPassMipFilter", kUnset);
      };
      const auto& p = renderer->programs;
      // Without added light both fused programs are 0, so two entries share that key and the map
      // keeps just one. This does no harm, as the passes draw with programs other than 0.
      const std::map<uint32_t, uint32_t> want = {
          {render::kWaterFvf, kNone},          {p.StaticLitProgram, kNearest},
          {p.StaticLitCausticProgram, kNearest}, {p.MorphLitProgram, kNone},
          {p.KeyframeLitProgram, kNone},       {p.KeyframeLitCausticProgram, kNone},
          {p.SwayBillboardProgram, kStage},    {p.BillboardProgram, kNone}};
      for (const fakes::DrawRecord* d : DrawsFrom(start)) {
        const auto it = want.find(d->shader);
        if (it == want.end()) continue;  // the caustic frames and the quads have no levels
        SCOPED_TRACE(d->shader);
        EXPECT_EQ(passMipBefore(d->callIndex), takes ? it->second : kUnset);
      }
      EXPECT_EQ(passMipBefore(device.Calls().size()), takes ? kStage : kUnset);
    }
  }
}

// A device that takes a cull mode per pass is told to leave out the faces
// turned away (clockwise) of the sharks and of the scenery that hides them,
// fused or not, and CULLMODE's back after them; every other draw keeps all
// faces. Direct3D 8 is never told.
TEST_F(FrameTest, ClosedMeshesLeaveOutTheirFarFacesWhereTheDeviceTakesAPassCull) {
  constexpr uint32_t kUnset = 99;
  for (bool adds : {false, true}) {
    for (bool takes : {false, true}) {
      SCOPED_TRACE(testing::Message() << "added light " << adds << ", pass cull " << takes);
      o = std::make_unique<Objects>();
      device.SetSupportsAddedLight(adds);
      device.SetSupportsPassCull(takes);
      Build(3);
      // Set after Build because each round has fresh objects. The seabed keeps its default, so the
      // two static meshes are expected to be drawn with different cull values.
      o->rock.hidesClockwise = true;
      const size_t start = Frame(0.5f);
      auto passCullBefore = [&](size_t index) {
        return ArgSetBetween(start, index, "SetPassCull", kUnset);
      };
      const auto& p = renderer->programs;
      // scenery goes up only for draws with a static lit program, because && skips the increment
      // otherwise. Its old value is 0 for the seabed and 1 for the rock.
      size_t sharks = 0, scenery = 0;
      for (const fakes::DrawRecord* d : DrawsFrom(start)) {
        SCOPED_TRACE(d->shader);
        const bool shark = d->shader == p.KeyframeLitProgram ||
                           d->shader == p.KeyframeLitCausticProgram;
        // The seabed, then the rock.
        const bool rock = (d->shader == p.StaticLitProgram ||
                           d->shader == p.StaticLitCausticProgram) &&
                          scenery++ == 1;
        sharks += shark;
        // Gives kUnset until the first SetPassCull of the frame, and 0 once a culled draw has been
        // followed by the reset. Draws that keep all faces may see either, depending on where they
        // fall in the frame.
        const uint32_t cull = passCullBefore(d->callIndex);
        if (!takes)
          EXPECT_EQ(cull, kUnset);
        else if (shark || rock)
          EXPECT_EQ(cull, gfx::CULL::CW);
        else
          EXPECT_TRUE(cull == 0 || cull == kUnset) << cull;
      }
      // The two counts make sure the loop met the shark and both static meshes; without them it
      // would pass if those draws were missing.
      EXPECT_EQ(sharks, 1u);
      EXPECT_EQ(scenery, 2u);
      EXPECT_EQ(passCullBefore(device.Calls().size()), takes ? 0 : kUnset);
    }
  }
}

TEST_F(FrameTest, TheSeabedComesLastWithAStrictDepthTestWhereTheDevicePrefersNoOverdraw) {
  for (bool prefers : {false, true}) {
    SCOPED_TRACE(testing::Message() << "prefers no overdraw " << prefers);
    o = std::make_unique<Objects>();
    device.SetSupportsAddedLight(true);
    device.SetPrefersNoOverdraw(prefers);
    Build(3);
    const size_t start = Frame(0.5f);
    const auto& p = renderer->programs;
    const double seabed = RecordingDevice::SerialOf(o->seabed.vertices.buffer.Get());
    const double rock = RecordingDevice::SerialOf(o->rock.vertices.buffer.Get());
    std::vector<double> order;
    for (const fakes::DrawRecord* d : DrawsFrom(start)) {
      if (d->shader != p.StaticLitCausticProgram) continue;
      order.push_back(d->streams[0]);
      const uint32_t func = StateBefore(d->callIndex, RenderState::ZFUNC, gfx::CMP::LESSEQUAL);
      // Drawn last, the seabed must lose where its depth equals the rock's. In the usual order the
      // rock comes second and wins such ties through less-or-equal, so a strict test keeps the
      // same picture when the order is swapped.
      EXPECT_EQ(func, prefers && d->streams[0] == seabed ? gfx::CMP::LESS : gfx::CMP::LESSEQUAL);
    }
    const std::vector<double> expected =
        prefers ? std::vector<double>{rock, seabed} : std::vector<double>{seabed, rock};
    EXPECT_EQ(order, expected);
    // The less-or-equal test has to come back after the seabed, as the background quads at depth 1
    // depend on it.
    EXPECT_EQ(StateBefore(device.Calls().size(), RenderState::ZFUNC, gfx::CMP::LESSEQUAL),
              gfx::CMP::LESSEQUAL);
  }
}

// Direct3D 8 has no added light: the fused programs are never made there.
TEST_F(RendererTest, FusedProgramsOnlyWhereTheDeviceAddsLight) {
  for (bool adds : {false, true}) {
    SCOPED_TRACE(adds);
    device.SetSupportsAddedLight(adds);
    const int before = device.LiveObjects();
    {
      auto r = Create(3);
      EXPECT_EQ(r->addedLight, adds);
      // A handle of 0 means the program was not made, so each comparison demands that it exists
      // exactly when the device adds light.
      EXPECT_EQ(r->programs.StaticLitCausticProgram != 0, adds);
      EXPECT_EQ(r->programs.KeyframeLitCausticProgram != 0, adds);
    }
    EXPECT_EQ(device.LiveObjects(), before) << "every program deleted with its renderer";
  }
}

TEST_F(FrameTest, EmptyListsStillBindTheirPrograms) {
  Build(3);
  // Cleared after Build, which fills the lists. Plants and water are not in lists and are still
  // drawn.
  inputs.staticList = {};
  inputs.fishList = {};
  inputs.sharkList = {};
  inputs.sharkCausticList = {};
  inputs.shaftList = {};
  const size_t start = Frame(0.25f);
  const auto& p = renderer->programs;
  const std::vector<uint32_t> shaders = {
      render::kWaterFvf,        p.StaticLitProgram,     p.MorphLitProgram,
      p.KeyframeLitProgram,     p.StaticCausticProgram, p.KeyframeCausticProgram,
      render::kBackgroundFvf,   p.SwayBillboardProgram, p.BillboardProgram};
  EXPECT_EQ(ShadersFrom(start), shaders);
  EXPECT_EQ(DrawsFrom(start).size(), 4u);  // water, background, plants
  // The fish pass loads c20 and restores it even with no fish.
  const long morph = FindCall(Text("SetVertexShader", {double(p.MorphLitProgram)}), start);
  ASSERT_GE(morph, 0);
  // The two calls look alike because the text gives just the register and the count, not the
  // values: the first loads c20 for the fish, the second puts it back.
  EXPECT_EQ(device.Calls()[morph + 1].Text(), Text("SetVertexShaderConstant", {20, 1}));
  EXPECT_EQ(device.Calls()[morph + 2].Text(), Text("SetVertexShaderConstant", {20, 1}));
}

// The renderer draws on the device it was made on: a second unit's renderer,
// drawn in the same frame, leaves its calls on its own device and none on
// the first, and the first draws as it did alone.
TEST_F(FrameTest, DrawsOnItsOwnDeviceBesideAnotherUnits) {
  Build(3);
  // Scene objects hold buffers made on the first device, so drawing them through the second
  // renderer would mix devices. Default inputs let both renderers run the same frame with nothing
  // shared but the camera, which is passed to the second one's update.
  render::SceneDrawInputs bare;  // no object whose buffers are the first device's
  bare.extraPasses = true;
  auto draw = [&](Renderer& r) {
    r.DrawBackground();
    r.DrawScene(bare);
  };
  device.ClearCalls();
  draw(*renderer);
  // The first renderer's calls when it draws alone, kept to compare with its calls after the
  // second has drawn.
  const std::vector<std::string> own = device.CallTexts();
  ASSERT_FALSE(own.empty());
  fakes::RecordingDevice other(640, 480);
  // Declared after its device, so it is destroyed first and releases its objects while that device
  // still exists.
  auto second = render::CreateRenderer(&other, assets::id::kCausticFrames, render::kDeepColour,
                                       render::kLightColour, 3);
  second->SetupRendererDevice();
  second->UpdateRenderer({&other, &camera, 0});
  device.ClearCalls();
  other.ClearCalls();
  draw(*second);
  // The message is built only if the check fails, so front() is never asked of an empty log.
  EXPECT_TRUE(device.Calls().empty()) << device.Calls().front().Text();
  EXPECT_FALSE(other.Calls().empty());
  draw(*renderer);
  EXPECT_EQ(device.CallTexts(), own);
}

TEST_F(FrameTest, NothingLeftAfterTheSceneObjectsGo) {
  Build(3);
  Frame(0.5f);
  // The owners are dropped one by one while the device lives on. The lists and inputs keep plain
  // pointers to the destroyed objects, so no frame may be drawn after this.
  renderer.reset();
  water.reset();
  cube.Reset();
  o.reset();
  cache.Clear();
  // Comes before the count, as the last frame leaves buffers and textures bound and a binding can
  // keep an object alive after its owner has gone.
  device.ReleaseBindings();
  // The lambda runs only on failure and names the kinds of object still alive with their numbers,
  // which points to the owner that did not let go.
  EXPECT_EQ(device.LiveObjects(), 0) << [&] {
    std::string s;
    for (auto& [kind, n] : device.LiveByKind()) s += kind + "=" + std::to_string(n) + " ";
    return s;
  }();
}

}  // namespace
}  // namespace render_test
