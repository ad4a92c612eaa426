// GLSL 330 sources of the OpenGL device: the fixed-function vertex stage
// (pre-transformed vertices, and the lit, fogged, reflection-mapped water),
// the fragment stage of texture stage 0 with specular and fog, and the
// translation of a decoded vs.1.x program into a vertex shader.
#pragma once
#include <string>

#include "gfx/vs_tokens.h"

namespace gl {

// Vertex attribute locations of the fixed-function shader.
namespace ffloc {
constexpr int kPosition = 0, kNormal = 1, kDiffuse = 2, kSpecular = 3, kTex0 = 4;
}

std::string FixedFunctionVertexSource();
std::string FragmentSource();

// Names of the raw program outputs a translation with capture emits, in the
// order transform feedback records them: oPos, oD0, oD1, oT0, oFog (x).
extern const char* const kCaptureVaryings[5];

// A vertex shader that runs the program with D3D's register semantics; input
// register vN sits at attribute location N, the constants are "c[96]".
// With capture the raw outputs are also written to kCaptureVaryings.
// Fails (false, message) for anything it cannot express.
bool TranslateVertexProgram(const gfx::VsProgram& program, bool capture, std::string* glsl,
                            std::string* error);

}  // namespace gl
