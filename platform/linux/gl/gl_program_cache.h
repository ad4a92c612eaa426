// The OpenGL device's program cache: shaders compiled once, programs linked
// per pair of vertex stage and fragment stage, and the uniform locations of
// each with the state generations it last saw. Pairs with gl_program_cache.cpp.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/vs_tokens.h"
#include "platform/linux/gl/gl_api.h"

namespace gl {

// Groups of uniforms, each uploaded to a program only when its state changed
// since that program last saw it.
enum Group { kTarget, kConstants, kTransforms, kLighting, kFog, kFactor, kGroups };

// Uniform locations of one linked program (-1 where a stage lacks one).
struct ProgramInfo {
  GLuint program = 0;
  GLint pixelOffset = -1, flipY = -1;
  GLint tex2D = -1, texCube = -1, tex1 = -1, textureFactor = -1, fogColour = -1, alphaRef = -1;
  GLint constants = -1;
  // Fixed function only.
  GLint viewport = -1, worldView = -1, normalMatrix = -1, projection = -1, lightToward = -1,
        lightDiffuse = -1, lightSpecular = -1, lightAmbient = -1, matDiffuse = -1,
        matAmbient = -1, matSpecular = -1, matEmissive = -1, matPower = -1,
        globalAmbient = -1, texMatrix = -1, fogStart = -1, fogEnd = -1;
  std::array<uint64_t, kGroups> seen{};  // state generations last uploaded
};

// A shader of the given stage; 0 and the log on failure.
GLuint Compile(GLenum type, const std::string& source, std::string* log);
// Links compiled shaders (which stay alive for other pairs).
GLuint LinkShaders(GLuint vs, GLuint fs, const char* const* feedback, int feedbackCount,
                   std::string* log);
// The program's uniform locations; leaves the program in use.
ProgramInfo Locate(GLuint p);

// A vertex program: its compiled vertex shader, linked with each fragment
// program it is drawn with.
struct ShaderEntry {
  GLuint vertexShader = 0;
  std::vector<gfx::VsInputBinding> inputs;
  bool live = false;
};

}  // namespace gl
