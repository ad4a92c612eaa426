/*
 * Checks the shader interpreter that other tests rely on, against results worked out by hand.
 * Short instruction bodies are assembled, run on prepared registers and compared through the
 * outputs, which covers arithmetic, reduced precision, clamping, defaults and write masks. The
 * last tests feed it broken token streams and check how vertex bytes become input registers,
 * including the refusal of reads past a stream's end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "gfx/vs_assembler.h"
#include "tests/support/vs_interpreter.h"

using namespace gfx;
using core::Vec4;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Each line of `body` must end in a line feed, since the text is appended as it is. The leading
// mov gives each program a position from v0, so an empty body is a whole program too.
VsOutputs RunBody(const std::string& body, const VsRegisters& regs) {
  VsAssembly a = AssembleVertexProgram("vs.1.1\nmov oPos, v0\n" + body);
  EXPECT_TRUE(a.ok()) << a.error;
  VsOutputs out;
  std::string error;
  EXPECT_TRUE(RunVertexProgram(a.tokens, regs, &out, &error)) << error;
  return out;
}

// The tolerance is relative above magnitude 1 and absolute below it. Infinities are compared for
// equality, because the difference of two equal infinities is NaN and would fail EXPECT_NEAR.
void ExpectVec(const Vec4& got, const Vec4& want, float tol = 1e-6f) {
  const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
  for (int i = 0; i < 4; ++i) {
    if (std::isinf(w[i]))
      EXPECT_EQ(g[i], w[i]) << "component " << i;
    else
      EXPECT_NEAR(g[i], w[i], tol * std::max(1.0f, std::fabs(w[i]))) << "component " << i;
  }
}

// memcpy reads the bit pattern without the undefined behaviour of a pointer cast between the two
// types.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(VsInterpreter, InstructionsFollowDirect3D8) {
  struct Case {
    const char* body;  // writes oT0; reads c0, the matrix rows c1 ... c4, v1 and v2
    Vec4 c0;
    Vec4 expected;
  };
  // vs.1.1 lets an instruction read only one input register, so the mad case, which needs both of
  // these, first moves v1 to r0.
  const Vec4 v1{0.5f, -2, 4, 1}, v2{3, 0.25f, -1, 2};
  // Some results are built from parts. expp of 2.5 gives 2^2 = 4, the fraction 0.5, 2^2.5 and 1;
  // logp of 6 gives the exponent 2, the mantissa 1.5, log2(6) and 1. lit gives 1, x, y^w and 1,
  // here 0.25^2 = 0.0625, with zeros where x or y is negative.
  const Case cases[] = {
      {"mov oT0, -c0.wzyx\n", {1, 2, 3, 4}, {-4, -3, -2, -1}},
      {"mov oT0.yw, c0\n", {1, 2, 3, 4}, {0, 2, 0, 4}},  // x, z keep the default 0
      {"add oT0, c0, v1\n", {1, 2, 3, 4}, {1.5f, 0, 7, 5}},
      {"sub oT0, c0, v1.x\n", {1, 2, 3, 4}, {0.5f, 1.5f, 2.5f, 3.5f}},
      {"mul oT0, c0, v1\n", {1, 2, 3, 4}, {0.5f, -4, 12, 4}},
      {"mov r0, v1\nmad oT0, c0, r0, v2\n", {1, 2, 3, 4}, {3.5f, -3.75f, 11, 6}},
      {"dp3 oT0, c0, v1\n", {1, 2, 3, 4}, {8.5f, 8.5f, 8.5f, 8.5f}},
      {"dp4 oT0, c0, v1\n", {1, 2, 3, 4}, {12.5f, 12.5f, 12.5f, 12.5f}},
      {"min oT0, c0, v2\n", {1, 2, -1, 4}, {1, 0.25f, -1, 2}},
      {"max oT0, c0, v2\n", {1, 2, -1, 4}, {3, 2, -1, 4}},
      {"slt oT0, c0, v2\n", {1, 2, -1, 4}, {1, 0, 0, 0}},  // equal is not less
      {"sge oT0, c0, v2\n", {1, 2, -1, 4}, {0, 1, 1, 1}},
      {"rcp oT0, c0\n", {9, 9, 9, 4}, {0.25f, 0.25f, 0.25f, 0.25f}},  // reads w
      {"rcp oT0, c0.x\n", {0, 9, 9, 4}, {kInf, kInf, kInf, kInf}},
      {"rcp oT0, c0.x\n", {-0.0f, 0, 0, 0}, {kInf, kInf, kInf, kInf}},
      {"rcp oT0, c0.y\n", {0, 1, 0, 0}, {1, 1, 1, 1}},
      {"rsq oT0, c0.x\n", {-4, 0, 0, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},  // of |x|
      {"rsq oT0, c0.x\n", {0, 0, 0, 0}, {kInf, kInf, kInf, kInf}},
      {"exp oT0, c0.z\n", {0, 0, 3, 0}, {8, 8, 8, 8}},
      {"exp oT0, c0.z\n", {0, 0, -1, 0}, {0.5f, 0.5f, 0.5f, 0.5f}},
      {"log oT0, c0.z\n", {0, 0, -8, 0}, {3, 3, 3, 3}},
      {"log oT0, c0.z\n", {0, 0, 0, 0}, {-kInf, -kInf, -kInf, -kInf}},
      {"expp oT0, c0.x\n", {2.5f, 0, 0, 0}, {4, 0.5f, 5.656854f, 1}},
      {"expp oT0, c0.x\n", {-0.25f, 0, 0, 0}, {0.5f, 0.75f, 0.8408964f, 1}},
      {"logp oT0, c0.x\n", {6, 0, 0, 0}, {2, 1.5f, 2.5849626f, 1}},
      {"logp oT0, c0.x\n", {-0.25f, 0, 0, 0}, {-2, 1, -2, 1}},
      {"logp oT0, c0.x\n", {0, 0, 0, 0}, {-kInf, 1, -kInf, 1}},
      {"lit oT0, c0\n", {0.5f, 0.25f, 0, 2}, {1, 0.5f, 0.0625f, 1}},
      {"lit oT0, c0\n", {-0.5f, 0.25f, 0, 2}, {1, 0, 0, 1}},
      {"lit oT0, c0\n", {0.5f, -0.25f, 0, 2}, {1, 0.5f, 0, 1}},
      {"lit oT0, c0\n", {0.5f, 0.99f, 0, 500}, {1, 0.5f, std::pow(0.99f, 127.9961f), 1}},  // clamped power
      {"lit oT0, c0.x\n", {-0.75f, 9, 9, 9}, {1, 0, 0, 1}},
      {"dst oT0, c0, v2\n", {9, 2, 3, 9}, {1, 0.5f, 3, 2}},
      {"frc r0.xy, c0\nmov oT0.xy, r0\n", {1.25f, -0.25f, 0, 0}, {0.25f, 0.75f, 0, 1}},
      {"frc r0.y, c0\nmov oT0.y, r0\n", {1.25f, -3.5f, 0, 0}, {0, 0.5f, 0, 1}},
      // Matrix macros write only the components of their rows.
      {"m4x4 oT0, v2, c1\n", {}, {3, 3, 4.25f, 3.75f}},
      {"m4x3 oT0, v2, c1\n", {}, {3, 3, 4.25f, 1}},
      {"m3x4 oT0, v2, c1\n", {}, {3, 3, 2.25f, 1.75f}},
      {"m3x3 oT0, v2, c1\n", {}, {3, 3, 2.25f, 1}},
      {"m3x2 oT0, v2, c1\n", {}, {3, 3, 0, 1}},
      // a0: floor of x; out of range reads zero.
      {"mov a0.x, c0.x\nmov oT0, c[a0.x + 1]\n", {2.7f, 0, 0, 0}, {1, 1, 1, 1}},
      {"mov a0.x, c0.x\nmov oT0, c[a0.x + 1]\n", {-0.5f, 7, 8, 9}, {-0.5f, 7, 8, 9}},
      {"mov a0.x, c0.x\nmov oT0, c[a0.x + 95]\n", {1, 7, 8, 9}, {0, 0, 0, 0}},
      {"mov a0.x, c0.y\nm3x2 oT0, v2, c[a0.x]\n", {0, 1, 0, 0}, {3, 3, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    VsRegisters regs;
    regs.v[1] = v1;
    regs.v[2] = v2;
    // c0 lies just below the matrix rows, so a0 from -0.5 must floor to -1 for c[a0.x + 1] to land
    // here; rounding towards zero would read c1.
    regs.c[0] = c.c0;
    // Distinct rows show which of them a macro reads and how many components it uses: v2 with c3
    // is 3 + 0.25 - 1 + 2 = 4.25 over four components and 2.25 over three.
    regs.c[1] = {1, 0, 0, 0};
    regs.c[2] = {0, 0, -3, 0};
    regs.c[3] = {1, 1, 1, 1};
    regs.c[4] = {0.5f, 1, 0, 1};
    VsOutputs out = RunBody(c.body, regs);
    // expp and logp drop 8 mantissa bits, an error of up to about 3e-5 of the value, so the
    // default 1e-6 would be too tight.
    ExpectVec(out.oT[0], c.expected, 1e-4f);
  }
}

TEST(VsInterpreter, ReducedPrecisionClearsTheLowMantissaBits) {
  VsRegisters regs;
  regs.c[0] = {2.5f, 6, 0, 0};
  VsOutputs e = RunBody("expp oT0, c0.x\nlogp oT1, c0.y\n", regs);
  EXPECT_EQ(Bits(e.oT[0].z) & 0xFFu, 0u);
  // The mask keeps the sign, the exponent and the upper 15 of 23 mantissa bits, so the result is
  // the full value cut off, not rounded.
  EXPECT_EQ(Bits(e.oT[0].z), Bits(std::exp2(2.5f)) & 0xFFFFFF00u);
  EXPECT_EQ(Bits(e.oT[1].z), Bits(std::log2(6.0f)) & 0xFFFFFF00u);
  // The full-precision forms keep every bit.
  VsOutputs f = RunBody("exp oT0, c0.x\nlog oT1, c0.y\n", regs);
  EXPECT_EQ(f.oT[0].x, std::exp2(2.5f));
  EXPECT_EQ(f.oT[1].x, std::log2(6.0f));
}

TEST(VsInterpreter, ClampsColoursAndFogAndKeepsDefaultsOfUnwrittenOutputs) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  VsRegisters regs;
  regs.v[0] = {1, 2, 3, 1};
  regs.c[0] = {-1, 0.5f, 2, nan};
  regs.c[1] = {3, -2, 0, 0};
  // c0 goes to a colour and to a texture coordinate, which shows that only the colour is clamped.
  // Its NaN in w must come out of oD0 as 0.
  VsOutputs out = RunBody("mov oD0, c0\nmov oD1.xy, c1\nmov oFog.x, c1.x\nmov oT3, c0\n", regs);
  ExpectVec(out.oPos, {1, 2, 3, 1});
  ExpectVec(out.oD[0], {0, 0.5f, 1, 0});
  ExpectVec(out.oD[1], {1, 0, 0, 0});
  EXPECT_EQ(out.oFog, 1.0f);
  EXPECT_EQ(out.oT[3].x, -1.0f);  // texture coordinates are not clamped
  EXPECT_EQ(out.oT[3].z, 2.0f);
  // The masks have one bit per component, x = 1, y = 2, z = 4, w = 8: a full write is 0xF and .xy
  // is 0x3.
  EXPECT_EQ(out.oPosWritten, 0xF);
  EXPECT_EQ(out.oDWritten[1], 0x3);
  EXPECT_EQ(out.oFogWritten, 0x1);
  // Stays 0 although oT0 holds a default, so the mask tells a default from a written value.
  EXPECT_EQ(out.oTWritten[0], 0);
  regs.c[1].x = -2;
  EXPECT_EQ(RunBody("mov oFog.x, c1.x\n", regs).oFog, 0.0f);

  VsOutputs defaults = RunBody("", regs);
  ExpectVec(defaults.oD[0], {1, 1, 1, 1});
  ExpectVec(defaults.oD[1], {0, 0, 0, 0});
  ExpectVec(defaults.oT[7], {0, 0, 0, 1});
  EXPECT_EQ(defaults.oFog, 1.0f);
  EXPECT_EQ(defaults.oDWritten[0], 0);
}

TEST(VsInterpreter, RefusesStreamsThatDoNotDecode) {
  VsOutputs out;
  std::string error;
  // A mov to oPos that stops after its destination: the source operand and the end token are
  // absent.
  EXPECT_FALSE(RunVertexProgram({0xFFFE0101, 0x01, 0xC00F0000}, VsRegisters{}, &out, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(RunVertexProgram({}, VsRegisters{}, &out, &error));
}

TEST(VsInterpreter, LoadsInputsAsTheDeclarationBindsThem) {
  // Stream 0: FLOAT3 v0, FLOAT2 v6; stream 1: D3DCOLOR v5, FLOAT1 v9.
  const uint32_t decl[] = {0x20000000, 0x40020000, 0x40010006, 0x20000001,
                           0x40040005, 0x40000009, 0xFFFFFFFF};
  std::vector<VsInputBinding> b;
  ASSERT_TRUE(DecodeVertexDeclaration(decl, 7, &b));
  const float s0[5] = {1, 2, 3, 0.25f, 0.75f};
  // A D3DCOLOR lies in memory as blue, green, red, alpha but loads as red, green, blue, alpha over
  // 255: 0xFF becomes x = 1 and 0x33 becomes w = 51 / 255 = 0.2.
  uint8_t s1[8] = {0x00, 0x80, 0xFF, 0x33};  // B G R A
  const float f = 7;
  std::memcpy(s1 + 4, &f, 4);
  const uint8_t* streams[2] = {reinterpret_cast<const uint8_t*>(s0), s1};
  const size_t sizes[2] = {sizeof s0, sizeof s1};
  std::array<core::Vec4, 16> v;
  ASSERT_TRUE(LoadVertexInputs(b, streams, sizes, 2, &v));
  ExpectVec(v[0], {1, 2, 3, 1});
  // Components the element doesn't supply are filled from (0, 0, 0, 1).
  ExpectVec(v[6], {0.25f, 0.75f, 0, 1});
  ExpectVec(v[5], {1, 128 / 255.0f, 0, 0.2f});
  ExpectVec(v[9], {7, 0, 0, 1});
  ExpectVec(v[1], {0, 0, 0, 1});  // unbound
  // An unbound stream leaves its registers at the default.
  const uint8_t* onlyFirst[1] = {reinterpret_cast<const uint8_t*>(s0)};
  // `v` still holds the colour from the first load, so the default in v5 shows that a load resets
  // registers it doesn't fill.
  ASSERT_TRUE(LoadVertexInputs(b, onlyFirst, sizes, 1, &v));
  ExpectVec(v[5], {0, 0, 0, 1});
  // So does a stream in range whose pointer is null.
  const uint8_t* secondNull[2] = {reinterpret_cast<const uint8_t*>(s0), nullptr};
  ASSERT_TRUE(LoadVertexInputs(b, secondNull, sizes, 2, &v));
  ExpectVec(v[5], {0, 0, 0, 1});
  ExpectVec(v[9], {0, 0, 0, 1});
  ExpectVec(v[0], {1, 2, 3, 1});
  // A binding that reads past its stream's bytes is refused and writes nothing:
  // v6 (FLOAT2 at 12) needs 20 bytes of stream 0, v9 (FLOAT1 at 4) 8 of stream 1.
  struct Case {
    size_t size0, size1;
    bool fits;
  };
  for (const Case& c : {Case{20, 8, true}, Case{19, 8, false}, Case{20, 7, false},
                        Case{0, 8, false}}) {
    const size_t cut[2] = {c.size0, c.size1};
    std::array<core::Vec4, 16> got;
    // A marker in v0, whose own binding fits when only stream 1 is cut to 7 bytes. It survives
    // only if all the bindings are checked before the first register is written.
    got[0] = {9, 9, 9, 9};
    EXPECT_EQ(LoadVertexInputs(b, streams, cut, 2, &got), c.fits) << c.size0 << " " << c.size1;
    if (!c.fits) ExpectVec(got[0], {9, 9, 9, 9});
  }
}

}  // namespace
