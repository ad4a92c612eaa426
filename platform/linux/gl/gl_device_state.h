// What the OpenGL device holds behind gfx::Device: its target, the Direct3D
// states as set, the bound resources, its caches of programs, vertex arrays
// and samplers, and what GL is known to hold. Shared by the device's files
// (gl_device.cpp, gl_resources.cpp, gl_state_translation.cpp,
// gl_program_cache.cpp, gl_draw.cpp) and by nothing else.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/math.h"
#include "gfx/device.h"
#include "platform/linux/gl/gl_api.h"
#include "platform/linux/gl/gl_device.h"
#include "platform/linux/gl/gl_program_cache.h"
#include "platform/linux/gl/gl_resources.h"
#include "platform/linux/gl/gl_shaders.h"

namespace gl {

// One vertex attribute as a vertex array records it.
struct AttributeSpec {
  GLuint location;
  const GlBuffer* buffer;
  uint32_t stride, offset, type;
};

// What GL is known to hold, so draws change only what differs (~0: unknown).
struct GlShadow {
  GLuint program = ~0u, vao = ~0u, tex2D = ~0u, texCube = ~0u, tex1 = ~0u;
  GLuint sampler[3] = {~0u, ~0u, ~0u};
  int depthTest = -1, depthMask = -1, blend = -1, colorMask = -1, cull = -1;
  GLenum depthFunc = ~0u, src = ~0u, dst = ~0u;  // GL_ZERO is 0
};

struct GlState {
  Life life = std::make_shared<DeviceLife>();
  PresentTarget* target = nullptr;
  uint32_t width = 0, height = 0;
  gfx::Format depthFormat = gfx::Format::D16;
  bool clipControl = false, s3tc = false, softwareRasterizer = false, inScene = false;

  GLuint fbo = 0, colour = 0, depth = 0;
  // Drawing into the window's framebuffer (bottom row first): no offscreen
  // target and no copy at Present. Once the window's size leaves the back
  // buffer's, the offscreen target takes over.
  bool direct = false, offscreenOnly = false, shaderFlip = false;
  GLuint DrawFramebuffer() const { return direct ? 0 : fbo; }
  // A rectangle of D3D rows in GL's window coordinates.
  GLint RowsUp(int32_t top, int32_t bottom) const { return direct ? GLint(height) - bottom : top; }
  // Programs by (vertex stage, fragment key); vertex stage: a program's index,
  // or kFixedStage | the fixed-function key.
  static constexpr uint64_t kFixedStage = 1ull << 31;
  std::map<std::pair<uint64_t, uint64_t>, ProgramInfo> programs;
  std::map<uint32_t, GLuint> fixedShaders;
  std::map<uint64_t, GLuint> fragmentShaders;
  std::map<std::vector<uint64_t>, GLuint> vertexArrays;  // by layout and buffer serials
  std::map<std::array<uint32_t, 8>, GLuint> samplers;
  std::array<uint64_t, kGroups> generation{};
  GlShadow shadow;
  bool failedProgramReported = false;
  void Touch(Group g) { ++generation[g]; }
  ProgramInfo* Program(uint64_t stage, GLuint vertexShader, const FragmentKey& key);
  GLuint VertexArray(const AttributeSpec* specs, size_t count);
  GLuint Sampler(const std::array<uint32_t, 8>& key);
  void DropDeadVertexArrays();
  void DropPrograms(bool fixedToo);

  std::array<uint32_t, 256> rs{};
  // The device's own per-pass states beside Direct3D's.
  bool addedLight = false;
  uint32_t passMip = gfx::PassMip::kStage;
  uint32_t passCull = 0;
  std::array<std::array<uint32_t, 32>, 8> tss{};
  core::Matrix world = core::Identity(), view = core::Identity(), projection = core::Identity(),
               texture0 = core::Identity();
  gfx::Material material{};
  gfx::Light light{};
  bool lightOn = false;
  std::array<float, 96 * 4> constants{};

  uint32_t shader = 0;
  std::vector<ShaderEntry> shaders;
  std::array<gfx::VertexBuffer*, 16> streams{};
  std::array<uint32_t, 16> strides{};
  gfx::IndexBuffer* indices = nullptr;
  uint32_t baseVertex = 0;
  std::array<gfx::BaseTexture*, 8> textures{};

  void DefaultStates();
  bool MakeTarget(uint32_t w, uint32_t h);
  void DeleteShaders();

  // MAREVIA_FRAGMENT_STATS: the fragments the rasteriser shaded, by vertex
  // program handle or FVF code, over the scenes drawn; reported when the
  // device goes. A measuring aid: each counted draw waits for its result.
  GLuint statsQuery = 0, statsPassedQuery = 0;
  uint32_t statsScenes = 0;
  // By program or FVF: fragments the rasteriser handed to the shader, and
  // those that passed the depth test.
  std::map<uint32_t, uint64_t> statsFragments, statsPassed;
  void ReportFragmentStats() const;
};

}  // namespace gl
