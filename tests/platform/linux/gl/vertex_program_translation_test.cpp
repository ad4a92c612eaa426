// The GLSL translation of the vertex programs against the CPU interpreter:
// random inputs and constants, outputs recorded with transform feedback,
// equal within 1e-5 (relative above 1).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/vs_assembler.h"
#include "tests/support/vs_interpreter.h"
#include "platform/linux/gl/gl_device.h"
#include "platform/linux/gl/gl_shaders.h"
#include "render/vertex_programs.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

constexpr int kVertices = 512;
// Position, two colours and one texture coordinate of four floats each, then fog: 17 floats, or 68
// bytes, per vertex. The order has to be that of the captured varyings, because the results are
// unpacked by index.
constexpr int kOutputFloats = 4 + 4 + 4 + 4 + 1;  // kCaptureVaryings

struct Captured {
  core::Vec4 pos, d0, d1, t0;
  float fog;
};

// Runs the translated program on the GPU for every vertex.
bool RunOnGpu(const gfx::VsProgram& program, const std::vector<gfx::VsRegisters>& inputs,
              std::vector<Captured>* out, std::string* error) {
  // Drops errors left by earlier GL calls, so that the check at the end speaks for this run alone.
  while (glGetError() != GL_NO_ERROR) {
  }
  std::string glsl;
  if (!gl::TranslateVertexProgram(program, true, &glsl, error)) return false;
  // The five varyings are the outputs recorded by transform feedback. A fragment shader is linked
  // too, though no fragment is produced here.
  GLuint p = gl::LinkProgram(glsl, gl::FragmentSource(), gl::kCaptureVaryings, 5, error);
  if (!p) return false;
  glUseProgram(p);
  // Samplers of two kinds may not share a unit.
  glUniform1i(glGetUniformLocation(p, "uTex2D"), 0);
  // Both uniforms start at unit 0; left there, the draw calls would fail with
  // GL_INVALID_OPERATION.
  glUniform1i(glGetUniformLocation(p, "uTexCube"), 1);
  // One program run per vertex; the constants differ per vertex too, so draw
  // the vertices one at a time.
  GLuint vao, vbo, tfb;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &tfb);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // 64 floats per vertex are the 16 input registers of four floats, a stride of 256 bytes.
  // Register r starts at byte r * 16, so v3 is at 48.
  std::vector<float> attributes(inputs.size() * 64);
  for (size_t i = 0; i < inputs.size(); ++i)
    std::memcpy(&attributes[i * 64], inputs[i].v.data(), 64 * sizeof(float));
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(attributes.size() * 4), attributes.data(), GL_STATIC_DRAW);
  for (GLuint r = 0; r < 16; ++r) {
    glVertexAttribPointer(r, 4, GL_FLOAT, GL_FALSE, 64 * 4,
                          reinterpret_cast<const void*>(uintptr_t(r * 16)));
    glEnableVertexAttribArray(r);
  }
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, tfb);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(inputs.size() * kOutputFloats * 4), nullptr,
               GL_STATIC_READ);
  GLint constants = glGetUniformLocation(p, "c");
  // Transform feedback records the outputs before rasterisation, so nothing needs to reach the
  // framebuffer.
  glEnable(GL_RASTERIZER_DISCARD);
  for (size_t i = 0; i < inputs.size(); ++i) {
    // Uploads c0 to c95 in one call from the address of the first, which relies on the registers
    // lying next to each other as plain floats.
    glUniform4fv(constants, 96, &inputs[i].c[0].x);
    // Each feedback pass writes from the start of the bound range, so the range moves on by 68
    // bytes per vertex; otherwise each result would overwrite the last. Vertex 3 lands at byte
    // 204.
    glBindBufferRange(GL_TRANSFORM_FEEDBACK_BUFFER, 0, tfb,
                      GLintptr(i * kOutputFloats * 4), kOutputFloats * 4);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, GLint(i), 1);
    glEndTransformFeedback();
  }
  glDisable(GL_RASTERIZER_DISCARD);
  std::vector<float> raw(inputs.size() * kOutputFloats);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, tfb);
  // Returns only when the draws that fill the buffer are done, so no separate wait is needed.
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, GLsizeiptr(raw.size() * 4), raw.data());
  out->resize(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const float* f = &raw[i * kOutputFloats];
    (*out)[i] = {{f[0], f[1], f[2], f[3]}, {f[4], f[5], f[6], f[7]},
                 {f[8], f[9], f[10], f[11]}, {f[12], f[13], f[14], f[15]}, f[16]};
  }
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &tfb);
  glDeleteVertexArrays(1, &vao);
  // The program is still current, so GL marks it now and deletes it once it is no longer in use.
  glDeleteProgram(p);
  // Read after the clean-up, so the objects are deleted even when the run raised an error.
  GLenum e = glGetError();
  if (e != GL_NO_ERROR) *error = "GL error " + std::to_string(e);
  return e == GL_NO_ERROR;
}

bool Close(float got, float want) {
  // Infinities must match exactly, sign included: their difference would be NaN or infinite and
  // fail the test below.
  if (std::isinf(want) || std::isinf(got)) return got == want;
  if (std::isnan(want)) return std::isnan(got);
  // The tolerance is absolute up to 1 and relative above: 0.00001 for a wanted 0.01, 0.002 for
  // 200. A NaN result against a finite value fails, as comparisons with NaN are false.
  return std::fabs(got - want) <= 1e-5f * std::max(1.0f, std::fabs(want));
}

void ExpectSame(const char* what, int vertex, const core::Vec4& got, const core::Vec4& want) {
  const float g[4] = {got.x, got.y, got.z, got.w}, w[4] = {want.x, want.y, want.z, want.w};
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(Close(g[k], w[k])) << what << "." << "xyzw"[k] << " of vertex " << vertex
                                   << ": GLSL " << g[k] << ", interpreter " << w[k];
}

// The generator is seeded explicitly, so a failing case can be repeated with the same seed and
// range. Each vertex gets its own constants as well as its own inputs.
std::vector<gfx::VsRegisters> RandomInputs(uint32_t seed, float range) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-range, range);
  std::vector<gfx::VsRegisters> inputs(kVertices);
  for (auto& in : inputs) {
    for (auto& v : in.v) v = {u(gen), u(gen), u(gen), u(gen)};
    for (auto& c : in.c) c = {u(gen), u(gen), u(gen), u(gen)};
  }
  return inputs;
}

// Decodes the tokens once and runs that one program on both sides, so what is compared is the
// translation and its execution. An addressScale of 0 leaves c3 random like the other constants.
void CompareWithInterpreter(const std::vector<uint32_t>& tokens, uint32_t seed, float range,
                            float addressScale = 0) {
  gfx::VsProgram program;
  std::string error;
  ASSERT_TRUE(gfx::DecodeVertexProgram(tokens, &program, &error)) << error;
  auto inputs = RandomInputs(seed, range);
  if (addressScale != 0)
    for (auto& in : inputs) in.c[3] = {addressScale, addressScale, addressScale, addressScale};
  std::vector<Captured> gpu;
  ASSERT_TRUE(RunOnGpu(program, inputs, &gpu, &error)) << error;
  // The count before the loop is the baseline for stopping early. It is checked after each whole
  // vertex, which can add up to 17 failures, so at most 8 + 17 = 25 are reported.
  int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
  for (int i = 0; i < kVertices; ++i) {
    gfx::VsOutputs cpu = gfx::RunVertexProgram(program, inputs[i]);
    ExpectSame("oPos", i, gpu[i].pos, cpu.oPos);
    ExpectSame("oD0", i, gpu[i].d0, cpu.oD[0]);
    ExpectSame("oD1", i, gpu[i].d1, cpu.oD[1]);
    ExpectSame("oT0", i, gpu[i].t0, cpu.oT[0]);
    EXPECT_TRUE(Close(gpu[i].fog, cpu.oFog)) << "oFog of vertex " << i;
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() >
        failures + 8)
      return;  // enough to see the fault
  }
}

class SceneProgramTranslation : public ::testing::TestWithParam<render::VertexProgramId> {};

// Without a context this fails instead of being skipped.
TEST_P(SceneProgramTranslation, MatchesInterpreter) {
  ASSERT_TRUE(gltest::ContextReady()) << "no OpenGL context: run under xvfb-run";
  std::string_view text = render::VertexProgramText(GetParam());
  std::vector<uint32_t> tokens;
  std::string errors;
  ASSERT_EQ(gfx::AssembleVertexShader(text.data(), text.size(), &tokens, &errors), S_OK) << errors;
  // Adding the program's id to the seed gives each program its own inputs, the same whichever
  // other tests run.
  CompareWithInterpreter(tokens, 1234u + uint32_t(GetParam()), 2.0f);
}

INSTANTIATE_TEST_SUITE_P(
    AllSeven, SceneProgramTranslation, ::testing::ValuesIn(render::kVertexProgramCreationOrder),
    [](const ::testing::TestParamInfo<render::VertexProgramId>& info) {
      // Becomes part of the test's name, so it must be unique within the suite and hold only
      // letters, digits and underscores.
      return std::string(render::VertexProgramName(info.param));
    });
// The fused programs' lit outputs (the captured ones) against the same interpreter.
INSTANTIATE_TEST_SUITE_P(
    Fused, SceneProgramTranslation, ::testing::ValuesIn(render::kAddedLightPrograms),
    [](const ::testing::TestParamInfo<render::VertexProgramId>& info) {
      return std::string(render::VertexProgramName(info.param));
    });

// The rest of vs.1.1 the scene's programs do not use: scalar instructions on
// a replicated w, lit with a power, dst, min/max/sge/sub, the other matrix
// macros and relative constant addressing through a0.
TEST(VertexProgramTranslation, RestOfTheInstructionSetMatchesInterpreter) {
  ASSERT_TRUE(gltest::ContextReady()) << "no OpenGL context: run under xvfb-run";
  // Only the outputs are compared, so each intermediate result has to feed one: r0 to r2 reach
  // oPos, r5 to r7 oD0, r8 and r9 oD1, r10, r11 and r3 oT0, and r4 oFog. With c3 at 70, a v0.x of
  // 0.5 reads c[35 + 10] = c45, while -1 gives index -60, outside the constants, where both sides
  // must still agree.
  const char text[] =
      "vs.1.1\n"
      "mul r0, v0, c3\n"
      "mov a0.x, r0.x\n"
      "mov r1, c[a0.x + 10]\n"
      "rcp r2.x, v1.w\n"
      "rsq r2.y, v1.z\n"
      "exp r2.z, v1.x\n"
      "log r2.w, v1.y\n"
      "expp r3, v2.x\n"
      "logp r4, v2.y\n"
      "lit r5, v3\n"
      "dst r6, v4, r1\n"
      "min r7, v6, -r1\n"
      "max r8, v7, -r2\n"
      "sge r9, v8, r0\n"
      "sub r10, v9, r1\n"
      "m4x3 r11.xyz, v10, c40\n"
      "m3x4 r0, v11, c44\n"
      "m3x2 r3.xy, v12, c50\n"
      "add r0, r0, r1\n"
      "add r0, r0, r2\n"
      "mov oPos, r0\n"
      "mad oD0, r5, r6, r7\n"
      "add oD1, r8, r9\n"
      "add r10.xyz, r10, r11\n"
      "add oT0, r10, r3\n"
      "dp4 oFog.x, r4, c5\n";
  std::vector<uint32_t> tokens;
  std::string errors;
  ASSERT_EQ(gfx::AssembleVertexShader(text, std::strlen(text), &tokens, &errors), S_OK) << errors;
  // c3 = 70 sends a0 outside c0 ... c95 in both directions.
  CompareWithInterpreter(tokens, 99u, 2.0f, 70.0f);
}

}  // namespace
