/*
 * Checks the renderer's vertex programs at three levels: their assembly texts, the calls and
 * tokens that reach the device, and the numbers they compute. The texts are assembled,
 * disassembled and assembled again, and creation runs against a recording device that keeps the
 * declaration and function tokens behind each handle. The fixture then interprets those recorded
 * tokens, with vertex bytes bound by the recorded declaration and constants read back from the
 * device, so a wrong upload or transposition shows in the outputs as well. A test therefore sets
 * its constants on the device first and calls Run afterwards.
 */
#include "render/vertex_programs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/math.h"
#include "gfx/vs_assembler.h"
#include "tests/fakes/recording_device.h"
#include "tests/support/vs_interpreter.h"

using namespace render;
using core::Vec4;
using Id = VertexProgramId;

namespace {

// The 32-byte vertex: position, normal, texture coordinates.
struct Vertex {
  // The billboard declaration reads the same 32 bytes differently: px, py, pz go to v0 as the
  // corner's offset, nx, ny, nz to v1 as the billboard's centre, and u, v to v7.
  float px, py, pz, nx, ny, nz, u, v;
};

// Copies the tokens up to and including the end token 0xFFFFFFFF, so a comparison also covers the
// length. The array must contain that token, since nothing else stops the walk.
std::vector<uint32_t> DeclarationTokens(const uint32_t* decl) {
  std::vector<uint32_t> out;
  for (const uint32_t* p = decl;; ++p) {
    out.push_back(*p);
    if (*p == 0xFFFFFFFFu) break;
  }
  return out;
}

void ExpectVec(const Vec4& got, const Vec4& want, float tol = 1e-5f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
  EXPECT_NEAR(got.w, want.w, tol);
}

// Creates the programs on a recording device, loads constants through the
// helpers and runs what the device received on the interpreter.
class VertexProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateVertexPrograms(&device, &programs);
    // The set-up values of the renderer, identity transforms.
    SetMatrixConstant(&device, 4, core::Identity());
    // c4 to c7 take the position to oPos, c8 to c11 take it to camera space for fog and caustics,
    // and the matrix at c16 turns the billboard offsets.
    SetMatrixConstant(&device, 8, core::Identity());
    SetMatrixConstant(&device, 16, core::Identity());
    // The lit programs combine these three as dot(normal, c20) * c21 + c22: an upward normal gives
    // 1 + 0.25, which the colour output clamps to 1.
    SetConstant(&device, 20, {0, 1, 0, 0});
    SetConstant(&device, 21, {1, 1, 1, 1});
    SetConstant(&device, 22, {0.25f, 0.25f, 0.25f, 0.25f});
    SetConstant(&device, 25, {1.0f, 0.5f, 0.2f, 0.05f});
    // Fog is camera z * c36.y + c36.x, so it reaches 1 at z = -10 (1.2 - 0.2) and 0 at z = -60
    // (1.2 - 1.2).
    SetConstant(&device, 36, {1.2f, 0.02f, 0, 0});
  }

  // Runs program `id` on one vertex per stream, inputs bound by its declaration.
  gfx::VsOutputs Run(Id id, const std::vector<Vertex>& streams) {
    const fakes::ShaderRecord* shader = device.Shader(VertexProgramHandle(programs, id));
    EXPECT_NE(shader, nullptr);
    // EXPECT_NE carries on after a failure and the ASSERT macros need a void function, so this
    // return is what keeps a null record from being read.
    if (!shader) return {};
    std::vector<gfx::VsInputBinding> bindings;
    EXPECT_TRUE(gfx::DecodeVertexDeclaration(shader->declaration.data(),
                                             shader->declaration.size(), &bindings));
    std::vector<const uint8_t*> bytes;
    // The loop variable has to be a reference: the pointers are used after the loop and must point
    // into `streams`, not at a copy that dies with each pass.
    for (auto& v : streams) bytes.push_back(reinterpret_cast<const uint8_t*>(&v));
    const std::vector<size_t> sizes(streams.size(), sizeof(Vertex));
    gfx::VsRegisters regs;
    // Streams the declaration doesn't name are left unused, so callers may pass the same three
    // vertices even to a program that reads one.
    EXPECT_TRUE(gfx::LoadVertexInputs(bindings, bytes.data(), sizes.data(), bytes.size(), &regs.v));
    // All of c0 to c95 are copied on each run, so constants changed between two Run calls take
    // effect in the second.
    for (uint32_t r = 0; r < 96; ++r) {
      const float* c = device.Constant(r);
      regs.c[r] = {c[0], c[1], c[2], c[3]};
    }
    gfx::VsOutputs out;
    std::string error;
    EXPECT_TRUE(gfx::RunVertexProgram(shader->function, regs, &out, &error)) << error;
    return out;
  }

  fakes::RecordingDevice device;
  VertexPrograms programs;
};

TEST(VertexProgramTexts, AreLineFeedTerminatedLinesWithTheirVersions) {
  struct Case {
    Id id;
    const char* version;
    size_t lines;
    const char* lastLine;
  };
  const Case cases[] = {
      {Id::StaticLit, "vs.1.1", 8, "mad oFog.x, r9.z, c36.y, c36.x"},
      {Id::StaticCaustic, "vs.1.0", 10, "mad oFog.x, r9.z, c36.y, c36.x"},
      {Id::MorphLit, "vs.1.1", 15, "mad oFog.x, r9.z, c36.y, c36.x"},
      {Id::KeyframeLit, "vs.1.1", 13, "mad oFog.x, r9.z, c36.y, c36.x"},
      {Id::KeyframeCaustic, "vs.1.0", 14, "mad oFog.x, r9.z, c36.y, c36.x"},
      {Id::Billboard, "vs.1.0", 7, "mov oT0.xy, v7"},
      {Id::SwayBillboard, "vs.1.0", 21, "mov oT0.xy, v7"},
  };
  for (const Case& c : cases) {
    const std::string text(VertexProgramText(c.id));
    SCOPED_TRACE(VertexProgramName(c.id));
    // back() on an empty string is undefined, so an empty text has to end the test here.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    // Splits at line feeds. A tail without one would not be collected, which is why the last
    // character is checked above.
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
      lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), c.lines);
    EXPECT_EQ(lines.front(), c.version);
    EXPECT_EQ(lines.back(), c.lastLine);
    for (auto& line : lines) {
      ASSERT_FALSE(line.empty());
      EXPECT_NE(line.front(), ' ');
      EXPECT_NE(line.back(), ' ');
    }
    // The text assembles, and its canonical disassembly reassembles to the same tokens.
    gfx::VsAssembly a = gfx::AssembleVertexProgram(text);
    ASSERT_TRUE(a.ok()) << a.error;
    // The low two bytes of the version token are major and minor: 0x0100 for vs.1.0, 0x0101 for
    // vs.1.1.
    EXPECT_EQ(a.tokens.front(), std::string(c.version) == "vs.1.0" ? 0xFFFE0100u : 0xFFFE0101u);
    // One instruction per line, less the version line: the 8 lines of StaticLit give 7.
    EXPECT_EQ(a.program.instructions.size(), c.lines - 1);
    gfx::VsAssembly again = gfx::AssembleVertexProgram(gfx::DisassembleVertexProgram(a.program));
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.tokens, a.tokens);
  }
  // Programs whose text is already canonical come back verbatim.
  for (Id id : {Id::StaticLit, Id::StaticCaustic, Id::MorphLit, Id::KeyframeLit,
                Id::KeyframeCaustic, Id::Billboard}) {
    // SwayBillboard is absent from the list, so only its tokens, not its spelling, are held to the
    // round trip.
    gfx::VsAssembly a = gfx::AssembleVertexProgram(VertexProgramText(id));
    EXPECT_EQ(gfx::DisassembleVertexProgram(a.program), VertexProgramText(id));
  }
}

TEST(VertexProgramDeclarations, HoldTheDirect3D8Tokens) {
  // 0x2000000s selects stream s, and 0x400t00rr binds the next element to register rr, with t = 1
  // for FLOAT2 and 2 for FLOAT3. Here v0, v3 and v6 take 12 + 12 + 8 = 32 bytes, the size of
  // Vertex.
  EXPECT_EQ(DeclarationTokens(OneStreamDeclaration),
            (std::vector<uint32_t>{0x20000000, 0x40020000, 0x40020003, 0x40010006, 0xFFFFFFFF}));
  // Each further stream has the same layout one register higher: v1, v4, v7 from stream 1 and v2,
  // v5, v8 from stream 2.
  EXPECT_EQ(DeclarationTokens(ThreeStreamDeclaration),
            (std::vector<uint32_t>{0x20000000, 0x40020000, 0x40020003, 0x40010006, 0x20000001,
                                   0x40020001, 0x40020004, 0x40010007, 0x20000002, 0x40020002,
                                   0x40020005, 0x40010008, 0xFFFFFFFF}));
  EXPECT_EQ(DeclarationTokens(TwoStreamDeclaration),
            (std::vector<uint32_t>{0x20000000, 0x40020000, 0x40020003, 0x40010006, 0x20000001,
                                   0x40020001, 0x40020004, 0x40010007, 0xFFFFFFFF}));
  EXPECT_EQ(DeclarationTokens(BillboardDeclaration),
            (std::vector<uint32_t>{0x20000000, 0x40020000, 0x40020001, 0x40010007, 0xFFFFFFFF}));
}

TEST(CreateVertexPrograms, CreatesEveryProgramInOrderWithItsDeclaration) {
  fakes::RecordingDevice device;
  VertexPrograms programs;
  EXPECT_EQ(CreateVertexPrograms(&device, &programs), S_OK);

  // The whole call list is compared, so an eighth call or another usage value would fail too.
  const std::vector<std::string> expectedCalls(7, "CreateVertexShader(0)");  // usage 0
  EXPECT_EQ(device.CallTexts(), expectedCalls);
  // Entry i belongs to kVertexProgramCreationOrder[i]; a change to that order has to be made here
  // as well.
  const uint32_t* expectedDeclarations[] = {OneStreamDeclaration,   OneStreamDeclaration,
                                            ThreeStreamDeclaration, BillboardDeclaration,
                                            BillboardDeclaration,   TwoStreamDeclaration,
                                            TwoStreamDeclaration};
  // Starting at 0 makes the first comparison also prove that the handle is non-zero.
  uint32_t previous = 0;
  for (size_t i = 0; i < 7; ++i) {
    const Id id = kVertexProgramCreationOrder[i];
    SCOPED_TRACE(VertexProgramName(id));
    const uint32_t handle = VertexProgramHandle(programs, id);
    EXPECT_GT(handle, previous);  // created in this order
    previous = handle;
    const fakes::ShaderRecord* shader = device.Shader(handle);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->declaration, DeclarationTokens(expectedDeclarations[i]));
    EXPECT_EQ(shader->function, gfx::AssembleVertexProgram(VertexProgramText(id)).tokens);
  }
  EXPECT_EQ(std::string(VertexProgramName(kVertexProgramCreationOrder[3])), "BillboardProgram");
}

TEST(CreateVertexPrograms, FailedCreationsKeepHandleZero) {
  fakes::RecordingDevice device;
  VertexPrograms programs;
  device.FailNextCreations(2);
  // The result is a failure although five programs exist, so a caller can't conclude from it that
  // every handle is zero.
  EXPECT_TRUE(FAILED(CreateVertexPrograms(&device, &programs)));
  EXPECT_EQ(programs.StaticLitProgram, 0u);
  EXPECT_EQ(programs.StaticCausticProgram, 0u);
  EXPECT_NE(programs.MorphLitProgram, 0u);
  EXPECT_NE(programs.KeyframeCausticProgram, 0u);
  EXPECT_EQ(device.CallNames().size(), 7u);  // the later programs are still created

  // Without a device nothing is created and nothing breaks.
  VertexPrograms none;
  EXPECT_TRUE(FAILED(CreateVertexPrograms(nullptr, &none)));
  for (Id id : kVertexProgramCreationOrder) EXPECT_EQ(VertexProgramHandle(none, id), 0u);
  BindProgram(nullptr, 3);
  SetConstant(nullptr, 20, {0, 1, 0, 0});
  SetMatrixConstant(nullptr, 4, core::Identity());
}

TEST(VertexProgramHelpers, BindAndLoadConstantsTransposingMatrices) {
  fakes::RecordingDevice device;
  BindProgram(&device, 5);
  SetConstant(&device, 24, {1, 2, 3, 4});
  // The translation sits in the matrix's last row. Transposed, it lands in the w components, so
  // dot((x, y, z, 1), c8) gives x + 7.
  SetMatrixConstant(&device, 8, core::Translation(7, 8, 9));
  EXPECT_EQ(device.CallTexts(),
            (std::vector<std::string>{"SetVertexShader(5)", "SetVertexShaderConstant(24,1)",
                                      "SetVertexShaderConstant(8,4)"}));
  EXPECT_EQ(device.CurrentShader(), 5u);
  EXPECT_EQ(device.Constant(24)[3], 4.0f);
  // One column per register: c8 = (1, 0, 0, 7) is the first column of the translation.
  const float expected[16] = {1, 0, 0, 7, 0, 1, 0, 8, 0, 0, 1, 9, 0, 0, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(device.Constant(8)[i], expected[i]) << i;
}

TEST_F(VertexProgramsTest, LitClampOnlyInTheProgramsWithLit) {
  const Vertex down{1, 2, -5, 0, -1, 0, 0.5f, 0.5f};
  const Vertex up{1, 2, -5, 0, 1, 0, 0.5f, 0.5f};
  SetConstant(&device, 24, {1, 0, 0, 0});  // all weight on frame or pose 0
  struct Case {
    Id id;
    float downDiffuse;
  };
  // The downward normal has a dot product of -1. StaticLit adds it unclamped, -1 + 0.25 = -0.75,
  // and the colour output makes that 0; the others clamp the dot product to 0 first and keep the
  // 0.25 of c22.
  const Case cases[] = {{Id::StaticLit, 0.0f},       {Id::StaticCaustic, 0.25f},
                        {Id::MorphLit, 0.25f},       {Id::KeyframeLit, 0.25f},
                        {Id::KeyframeCaustic, 0.25f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(VertexProgramName(c.id));
    const float d = c.downDiffuse;
    ExpectVec(Run(c.id, {down, down, down}).oD[0], {d, d, d, d});
    ExpectVec(Run(c.id, {up, up, up}).oD[0], {1, 1, 1, 1});  // 1.25 clamped
  }
  // The ambient term alone reaches the caustic pass colour when c22 is zero.
  SetConstant(&device, 22, {0, 0, 0, 0});
  SetConstant(&device, 21, {0.5f, 0.5f, 0.5f, 0.5f});
  const Vertex slanted{0, 0, -5, 0, 0.6f, 0.8f, 0, 0};
  // dot(normal, c20) is 0.6, so the colour is 0.6 * 0.5 + 0 = 0.3.
  ExpectVec(Run(Id::KeyframeCaustic, {slanted, slanted}).oD[0], {0.3f, 0.3f, 0.3f, 0.3f});
}

TEST_F(VertexProgramsTest, MorphWithWeightsOnFrameOneEqualsFrameOne) {
  const core::Matrix wvp = core::Multiply(core::Translation(1, -2, 3),
                                          core::PerspectiveFovRH(0.9f, 1.333f, 1, 100));
  SetMatrixConstant(&device, 4, wvp);
  // Puts frame 1 at camera z = 4 - 20 = -16, where fog is 1.2 - 0.32 = 0.88. A value inside 0 to 1
  // matters, because clamping would hide a difference between the two programs.
  SetMatrixConstant(&device, 8, core::Translation(0, 0, -20));
  // The three frames differ in position, normal and texture coordinates, so a contribution from
  // the wrong frame changes the result.
  const Vertex f0{3, 1, 2, 1, 0, 0, 0.1f, 0.2f};
  const Vertex f1{-1.5f, 2.25f, 4, 0, 0.6f, 0.8f, 0.7f, 0.8f};
  const Vertex f2{9, -9, 9, 0, -1, 0, 0.9f, 0.9f};
  SetConstant(&device, 24, {0, 1, 0, 0});
  gfx::VsOutputs morph = Run(Id::MorphLit, {f0, f1, f2});
  // The static program on frame 1 alone: the same position, fog and lighting.
  gfx::VsOutputs alone = Run(Id::StaticLit, {f1});
  // Exact equality is possible because weights of 0 and 1 add no rounding: 0 * a + 1 * b + 0 * c
  // is b.
  EXPECT_EQ(morph.oPos.x, alone.oPos.x);
  EXPECT_EQ(morph.oPos.y, alone.oPos.y);
  EXPECT_EQ(morph.oPos.z, alone.oPos.z);
  EXPECT_EQ(morph.oPos.w, alone.oPos.w);
  EXPECT_EQ(morph.oFog, alone.oFog);
  ExpectVec(morph.oD[0], alone.oD[0]);
  const core::Vec4 expected = core::Vec4Transform({-1.5f, 2.25f, 4, 1}, wvp);
  ExpectVec(morph.oPos, expected, 1e-5f);
  // Texture coordinates come from frame 0.
  EXPECT_EQ(morph.oT[0].x, 0.1f);
  EXPECT_EQ(morph.oT[0].y, 0.2f);

  // Keyframes blend (1 - f) and f.
  SetConstant(&device, 24, {0.75f, 0.25f, 0, 0});
  // With the identity, oPos is the blended position itself: x = 0.75 * 3 + 0.25 * -1.5 = 1.875.
  SetMatrixConstant(&device, 4, core::Identity());
  gfx::VsOutputs blend = Run(Id::KeyframeLit, {f0, f1});
  ExpectVec(blend.oPos, {0.75f * 3 - 0.25f * 1.5f, 0.75f + 0.25f * 2.25f, 1.5f + 1, 1});
}

TEST_F(VertexProgramsTest, SwayBillboardTopSwingsWithThePhase) {
  struct Case {
    // The four components of c24. The wave times amplitude is the sway, which moves x by sway *
    // offset.y; lean * offset.y is added to y and z; k times the centre's squared length is added
    // to phase0. For the first case x = -1.8 + (-0.5 * 0.6) * 4 = -3.
    float phase0, amplitude, lean, k;
    Vertex corner;
    Vec4 offset;  // expected world position minus the centre
  };
  const Vertex top{-1.8f, 4, 0, 10, 0, 2, 0, 0};  // centre (10, 0, 2), |C|^2 = 104
  const Vertex foot{-1.8f, 0, 0, 10, 0, 2, 0, 1};
  const Case cases[] = {
      {0.5f, 0.6f, 0, 0, top, {-3.0f, 4, 0, 1}},  // wave -0.5, sway -0.3
      {1.5f, 0.6f, 0, 0, top, {-1.8f, 4, 0, 1}},  // wave 0: back in place
      {0.0f, 0.6f, 0, 0, top, {-2.4f, 4, 0, 1}},  // wave -0.25
      {1.0f, 0.6f, 0, 0, top, {-2.4f, 4, 0, 1}},
      {2.5f, 0.6f, 0, 0, top, {-3.0f, 4, 0, 1}},  // period 2
      {0.5f, 0.6f, 0, 0, foot, {-1.8f, 0, 0, 1}},  // feet stay put
      {0.5f, 0.6f, 0.5f, 0, top, {-3.0f, 6, 2, 1}},  // lean lifts y and z by 0.5 offset.y
      // The centre's distance shifts the phase: 0.005 * 104 = 0.52 over 0.48 is 1.0.
      {0.48f, 0.6f, 0, 0.005f, top, {-2.4f, 4, 0, 1}},
  };
  // Replaces the fixture's c25, which the sway program reads with another meaning than the
  // keyframe caustic one. No case changes it, so it is loaded once.
  SetConstant(&device, 25, {-0.5f, 0, 2, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "phase " << c.phase0 << " k " << c.k << " y "
                                    << c.corner.py);
    SetConstant(&device, 24, {c.phase0, c.amplitude, c.lean, c.k});
    gfx::VsOutputs out = Run(Id::SwayBillboard, {c.corner});
    ExpectVec(out.oPos, {10 + c.offset.x, c.offset.y, 2 + c.offset.z, 1}, 2e-5f);
    ExpectVec(out.oD[0], {1, 1, 1, 1});
    EXPECT_EQ(out.oT[0].y, c.corner.v);
  }
}

TEST_F(VertexProgramsTest, BillboardFacesTheCamera) {
  SetConstant(&device, 25, {0, 1, 0, 0});
  // The billboard's colour is c21 as it stands; the odd alpha of 0.4 shows that w is passed on
  // too.
  SetConstant(&device, 21, {1, 1, 1, 0.4f});
  const Vertex corner{1, 2, 0, 5, 6, 7, 1, 0};
  gfx::VsOutputs out = Run(Id::Billboard, {corner});
  ExpectVec(out.oPos, {6, 8, 7, 1});  // identity view: centre + offset
  ExpectVec(out.oD[0], {1, 1, 1, 0.4f});
  EXPECT_EQ(out.oT[0].x, 1.0f);

  // A turned camera: the pass loads the transpose of its view, so c16 holds
  // the view itself, and the offset is turned from camera into world axes.
  const core::Matrix view = core::LookAtRH({3, 1, 4}, {-2, 0, -1}, {0, 1, 0});
  SetMatrixConstant(&device, 16, core::Transpose(view));
  out = Run(Id::Billboard, {corner});
  const core::Vec3 world{out.oPos.x - 5, out.oPos.y - 6, out.oPos.z - 7};
  // The transpose of a rotation is its inverse, so turning the world offset back by the view must
  // return the corner's own (1, 2, 0).
  const core::Vec3 inCamera = core::Vec3TransformNormal(world, view);
  EXPECT_NEAR(inCamera.x, 1, 1e-5f);
  EXPECT_NEAR(inCamera.y, 2, 1e-5f);
  EXPECT_NEAR(inCamera.z, 0, 1e-5f);
}

TEST_F(VertexProgramsTest, FogFallsLinearlyWithCameraDepth) {
  SetConstant(&device, 24, {1, 0, 0, 0});
  struct Case {
    float distance, fog;
  };
  // 35 gives 1.2 - 0.7 = 0.5. The last two lie outside the range and test the clamp: 0 gives 1.2,
  // held at 1, and 80 gives -0.4, held at 0.
  const Case cases[] = {{10, 1.0f}, {35, 0.5f}, {60, 0.0f}, {0, 1.0f}, {80, 0.0f}};
  for (Id id : {Id::StaticLit, Id::StaticCaustic, Id::MorphLit, Id::KeyframeLit,
                Id::KeyframeCaustic}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << VertexProgramName(id) << " at " << c.distance);
      // The camera looks down negative z, so a distance in front of it is a negative z under the
      // identity world-view.
      const Vertex v{2, 1, -c.distance, 0, 1, 0, 0, 0};
      EXPECT_NEAR(Run(id, {v, v, v}).oFog, c.fog, 1e-6f);
    }
  }
}

TEST_F(VertexProgramsTest, CausticCoordinatesFollowCameraSpaceXAndZ) {
  SetMatrixConstant(&device, 8, core::Translation(1, 0, -3));  // world-view
  const Vertex v{19, 5, -37, 0, 1, 0, 0.9f, 0.9f};   // camera space (20, 5, -40)
  // For the static caustic program c24 holds the scale in x, y and the offset in z, w: u = 0.05 *
  // 20 + 0.1 = 1.1 and v = 0.05 * -40 + 0.2 = -1.8. The vertex's own 0.9 must not appear.
  SetConstant(&device, 24, {0.05f, 0.05f, 0.1f, 0.2f});
  gfx::VsOutputs s = Run(Id::StaticCaustic, {v});
  EXPECT_NEAR(s.oT[0].x, 0.05f * 20 + 0.1f, 1e-6f);
  EXPECT_NEAR(s.oT[0].y, 0.05f * -40 + 0.2f, 1e-6f);
  // The keyframe program reads c24 as blend weights, so the scale and offset above have to be
  // replaced before it runs. Its scale is c25.y: 0.5 * 20 = 10.
  SetConstant(&device, 24, {1, 0, 0, 0});
  gfx::VsOutputs k = Run(Id::KeyframeCaustic, {v, v});  // c25.y = 0.5, no offset
  EXPECT_NEAR(k.oT[0].x, 10, 1e-5f);
  EXPECT_NEAR(k.oT[0].y, -20, 1e-5f);
}

}  // namespace
