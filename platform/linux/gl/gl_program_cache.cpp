// The OpenGL device's program cache and its vertex programs: Direct3D token
// streams decoded, translated to GLSL and compiled; programs linked on first
// use by a draw and dropped with their vertex program or the device's reset.
#include "platform/linux/gl/gl_program_cache.h"

#include <cstdio>
#include <cstring>

#include "platform/linux/gl/gl_device_state.h"
#include "platform/linux/gl/gl_shaders.h"

namespace gl {

// Returns a shader the caller must delete, or 0 on failure, which GL never uses as a shader name.
// The failed object is deleted only after its info log has been read.
GLuint Compile(GLenum type, const std::string& source, std::string* log) {
  GLuint sh = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(sh, 1, &text, nullptr);
  glCompileShader(sh);
  GLint ok = 0;
  glGetShaderiv(sh, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(sh, sizeof buf, nullptr, buf);
    if (log) *log = buf;
    glDeleteShader(sh);
    return 0;
  }
  return sh;
}

// Links compiled shaders (which stay alive for other pairs).
GLuint LinkShaders(GLuint vs, GLuint fs, const char* const* feedback, int feedbackCount,
                   std::string* log) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  // Varyings are taken up at link time, so they must be named before glLinkProgram.
  if (feedbackCount > 0)
    glTransformFeedbackVaryings(p, feedbackCount, feedback, GL_INTERLEAVED_ATTRIBS);
  glLinkProgram(p);
  // A shader deleted while attached lives on until it is detached. Detaching here lets the
  // caller's glDeleteShader free it at once, whether or not the link succeeded.
  glDetachShader(p, vs);
  glDetachShader(p, fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(p, sizeof buf, nullptr, buf);
    if (log) *log = buf;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Linking with optional transform-feedback varyings; shared with the tests.
GLuint LinkProgram(const std::string& vertex, const std::string& fragment,
                   const char* const* feedback, int feedbackCount, std::string* log) {
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint p = LinkShaders(vs, fs, feedback, feedbackCount, log);
  glDeleteShader(vs);
  glDeleteShader(fs);
  return p;
}

// A uniform the linker dropped or the shader never declared gets location -1.
ProgramInfo Locate(GLuint p) {
  ProgramInfo i;
  i.program = p;
  auto u = [p](const char* n) { return glGetUniformLocation(p, n); };
  i.pixelOffset = u("uPixelOffset");
  i.flipY = u("uFlipY");
  i.tex2D = u("uTex2D");
  i.texCube = u("uTexCube");
  i.tex1 = u("uTex1");
  i.textureFactor = u("uTextureFactor");
  i.fogColour = u("uFogColour");
  i.alphaRef = u("uAlphaRef");
  i.constants = u("c");
  i.viewport = u("uViewport");
  i.worldView = u("uWorldView");
  i.normalMatrix = u("uNormalMatrix");
  i.projection = u("uProjection");
  i.lightToward = u("uLightToward");
  i.lightDiffuse = u("uLightDiffuse");
  i.lightSpecular = u("uLightSpecular");
  i.lightAmbient = u("uLightAmbient");
  i.matDiffuse = u("uMatDiffuse");
  i.matAmbient = u("uMatAmbient");
  i.matSpecular = u("uMatSpecular");
  i.matEmissive = u("uMatEmissive");
  i.matPower = u("uMatPower");
  i.globalAmbient = u("uGlobalAmbient");
  i.texMatrix = u("uTexMatrix");
  i.fogStart = u("uFogStart");
  i.fogEnd = u("uFogEnd");
  // glUniform1i writes to the program in use, so it has to be bound first. The 2D and cube
  // samplers need different units, because GL refuses a draw in which two sampler types share one.
  glUseProgram(p);
  if (i.tex2D >= 0) glUniform1i(i.tex2D, 0);
  if (i.texCube >= 0) glUniform1i(i.texCube, 1);
  if (i.tex1 >= 0) glUniform1i(i.tex1, 2);
  return i;
}

// Programs linked from vertex programs, and with fixedToo every one.
void GlState::DropPrograms(bool fixedToo) {
  for (auto it = programs.begin(); it != programs.end();) {
    // The first half of the key is the stage: kFixedStage marks a fixed one, otherwise it is
    // matched against an index into shaders.
    if (fixedToo || !(it->first.first & kFixedStage)) {
      glDeleteProgram(it->second.program);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
  // GL may give a deleted program's name to a new one, so the remembered name can no longer be
  // relied on.
  shadow.program = ~0u;
}

// Programs go before the shaders they were linked from. Clearing the table restarts the numbering,
// so handles given out earlier must not be used again.
void GlState::DeleteShaders() {
  DropPrograms(false);
  for (auto& e : shaders)
    if (e.live) glDeleteShader(e.vertexShader);
  shaders.clear();
}

// Looks up the linked pair first, then the fragment shader alone, which is shared by all stages
// with the same packed key. The result points into programs, so it must not be kept past
// DropPrograms or DeleteVertexShader.
ProgramInfo* GlState::Program(uint64_t stage, GLuint vertexShader, const FragmentKey& key) {
  const uint64_t fk = key.Packed();
  auto found = programs.find({stage, fk});
  if (found != programs.end()) return &found->second;
  std::string log;
  // A new key starts as 0, and a failed compile leaves it 0, so a later call tries again.
  GLuint& fs = fragmentShaders[fk];
  if (!fs) fs = Compile(GL_FRAGMENT_SHADER, FragmentSource(key), &log);
  GLuint p = fs ? LinkShaders(vertexShader, fs, nullptr, 0, &log) : 0;
  if (!p) {
    if (!failedProgramReported) std::fprintf(stderr, "marevia gl: program: %s\n", log.c_str());
    failedProgramReported = true;
    return nullptr;
  }
  shadow.program = ~0u;  // Locate leaves the new program in use
  return &programs.emplace(std::make_pair(stage, fk), Locate(p)).first->second;
}

// --- vertex programs ---------------------------------------------------------

HRESULT GlDevice::CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                          const uint32_t* function, size_t functionTokens,
                                          uint32_t* handle, uint32_t) {
  if (!declaration || !handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  if (!function) {
    ReportUnsupported("fixed-function vertex declaration");
    return D3DERR_INVALIDCALL;
  }
  ShaderEntry e;
  std::string error;
  if (!gfx::DecodeVertexDeclaration(declaration, declarationTokens, &e.inputs, &error)) {
    std::fprintf(stderr, "marevia gl: vertex declaration: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  // The function runs to its end token; comments may hold any value. A
  // comment or a stream that does not end inside the given tokens is refused.
  size_t count = 0;
  bool ended = false;
  // The first token is never taken for a comment. A comment of size 3 at index 1 moves count to 4,
  // then to 5, the token after its data. A size that runs past the end leaves the loop with ended
  // still false.
  while (count < functionTokens) {
    uint32_t t = function[count];
    if (t == gfx::VS::END) {
      ++count;
      ended = true;
      break;
    }
    if (count > 0 && (t & gfx::VS::OPCODE_MASK) == gfx::VS::COMMENT)
      count += (t & gfx::VS::COMMENT_SIZE_MASK) >> gfx::VS::COMMENT_SIZE_SHIFT;
    ++count;
  }
  if (!ended) {
    std::fprintf(stderr, "marevia gl: vertex program: no end token within %zu tokens\n",
                 functionTokens);
    return D3DERR_INVALIDCALL;
  }
  gfx::VsProgram program;
  std::string glsl;
  // Only the count tokens up to and including the end token are decoded, not all that the caller
  // passed.
  if (!gfx::DecodeVertexProgram(function, count, &program, &error) ||
      !TranslateVertexProgram(program, false, &glsl, &error, !s_->clipControl)) {
    std::fprintf(stderr, "marevia gl: vertex program: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  e.vertexShader = Compile(GL_VERTEX_SHADER, glsl, &error);
  if (!e.vertexShader) {
    std::fprintf(stderr, "marevia gl: vertex program GLSL: %s\n", error.c_str());
    return D3DERR_INVALIDCALL;
  }
  e.live = true;
  if (s_->shaders.empty()) s_->shaders.emplace_back();  // handle 1 is never handed out
  // Entries are only appended, and the handle is the index shifted left with bit 0 set: the first
  // program sits at index 1 and gets 3, the next gets 5.
  s_->shaders.push_back(std::move(e));
  *handle = uint32_t((s_->shaders.size() - 1) << 1) | 1u;
  return S_OK;
}

// Undoes the handle packing: 5 gives index 2. An even value, index 0, an index past the table or
// an entry already deleted is refused.
HRESULT GlDevice::DeleteVertexShader(uint32_t handle) {
  uint32_t i = handle >> 1;
  if (!(handle & 1) || i == 0 || i >= s_->shaders.size() || !s_->shaders[i].live)
    return D3DERR_INVALIDCALL;
  for (auto it = s_->programs.begin(); it != s_->programs.end();) {
    if (it->first.first == i) {
      glDeleteProgram(it->second.program);
      it = s_->programs.erase(it);
    } else {
      ++it;
    }
  }
  s_->shadow.program = ~0u;
  glDeleteShader(s_->shaders[i].vertexShader);
  // The entry keeps its place, so the indices behind other handles do not shift.
  s_->shaders[i].live = false;
  if (s_->shader == handle) s_->shader = 0;
  return S_OK;
}

// Accepts either kind of value unchecked; bit 0 tells a handle from an FVF code.
HRESULT GlDevice::SetVertexShader(uint32_t handleOrFvf) {
  s_->shader = handleOrFvf;
  return S_OK;
}

HRESULT GlDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  // The sum is taken in 64 bits so that a huge reg cannot wrap: 0xFFFFFFFF plus 2 would become 1
  // in 32 bits. Register 95 with count 1 gives 96 and passes.
  if (!data || reg + uint64_t(count) > 96) return D3DERR_INVALIDCALL;
  if (count == 0) return S_OK;
  // A register is four elements, 16 bytes: reg 4 starts at element 16. Writing the values already
  // held does not mark the constants as changed.
  if (std::memcmp(&s_->constants[reg * 4], data, size_t(count) * 16) != 0) {
    std::memcpy(&s_->constants[reg * 4], data, size_t(count) * 16);
    s_->Touch(kConstants);
  }
  return S_OK;
}

}  // namespace gl
