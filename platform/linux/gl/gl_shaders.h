// GLSL 330 sources of the OpenGL device: the fixed-function vertex stage
// (pre-transformed vertices, and the lit, fogged, reflection-mapped water),
// the fragment stage of texture stage 0 with specular and fog, and the
// translation of a decoded vs.1.x program into a vertex shader.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/vs_tokens.h"

namespace gl {

// Vertex attribute locations of the fixed-function shader.
namespace ffloc {
constexpr int kPosition = 0, kNormal = 1, kDiffuse = 2, kSpecular = 3, kTex0 = 4;
}

// The fixed-function vertex state a program is generated for; everything
// else arrives as uniforms. Fields not used by a pre-transformed layout are 0.
struct FixedVertexKey {
  bool preTransformed = false, hasDiffuse = false, hasSpecular = false, hasNormal = false;
  bool lighting = false, lightOn = false, specularEnable = false, normalize = false,
       colorVertex = false, rangeFog = false;
  uint8_t materialSource[4] = {0, 0, 0, 0};  // diffuse, specular, ambient, emissive (MCS)
  uint8_t texGen = 0;        // 0 pass-through, 3 camera-space reflection vector
  uint8_t texTransform = 0;  // 0 none, else the number of components kept
  uint8_t fogMode = 0;       // 0 none, 3 linear
  uint32_t Packed() const;
};

// Texture stage 0 and the output tests a fragment program is generated for.
struct FragmentKey {
  uint8_t texKind = 0;  // 0 none (reads white), 1 2D, 2 cube
  uint8_t colorOp = 4, colorArg1 = 2, colorArg2 = 1;  // D3DTOP, argument selectors (low 4 bits)
  uint8_t alphaOp = 2, alphaArg1 = 2, alphaArg2 = 1;
  bool specularAdd = false, fog = false;
  uint8_t alphaFunc = 8;  // D3DCMP; ALWAYS is no test
  // gfx::Device::SetAddedLight with a 2D texture on stage 1 (unit 2) and a program.
  bool addedLight = false;
  uint64_t Packed() const;
};

// depthRemap: no glClipControl, so D3D's [0, w] clip depth is mapped onto GL's [-w, w].
std::string FixedFunctionVertexSource(const FixedVertexKey& key, bool depthRemap);
std::string FragmentSource(const FragmentKey& key = {});

// Names of the raw program outputs a translation with capture emits, in the
// order transform feedback records them: oPos, oD0, oD1, oT0, oFog (x).
extern const char* const kCaptureVaryings[5];

// A vertex shader that runs the program with D3D's register semantics; input
// register vN sits at attribute location N, the constants are "c[96]".
// With capture the raw outputs are also written to kCaptureVaryings.
// Fails (false, message) for anything it cannot express.
bool TranslateVertexProgram(const gfx::VsProgram& program, bool capture, std::string* glsl,
                            std::string* error, bool depthRemap = false);

}  // namespace gl
