// CPU interpreter of vs.1.0 / vs.1.1 token streams: runs a program on one
// vertex. It is the reference the OpenGL back-end's GLSL translation is
// tested against, so it spells out Direct3D 8's semantics in one place:
//  - arithmetic in single precision, dp3/dp4 summed left to right, mad as a
//    rounded product then a rounded sum (no fused multiply-add);
//  - scalar instructions (rcp rsq exp log expp logp) read the w component of
//    the swizzled source; rcp/rsq of 1 give exactly 1, of 0 give +inf; log of 0
//    gives -inf; expp/logp keep the documented reduced precision (low 8 bits
//    of the z result cleared);
//  - lit: x = 1, y = max(x, 0), z = y^power when x > 0 and y > 0 (power = w
//    clamped to +-127.9961), w = 1; dst: (1, a.y*b.y, a.z, b.w);
//  - frc: x - floor(x) per component; m3x3/m3x2/m4x3 write only the
//    components of their rows, within the write mask;
//  - mov to a0.x floors; c[a0.x + n] outside c0..c95 reads (0, 0, 0, 0);
//  - temporaries start at (0, 0, 0, 0);
//  - after the program oD0 and oD1 are clamped to [0, 1] per component and oFog
//    (its x) to [0, 1]; NaN clamps to 0.
// Outputs the program does not write keep these defaults (the values the
// fixed-function pipeline uses for absent vertex components): oPos (0, 0, 0, 1),
// oD0 (1, 1, 1, 1), oD1 (0, 0, 0, 0), oTn (0, 0, 0, 1), oFog 1 (no fog),
// oPts 0 (the device's point size). The written masks tell a test which
// outputs the program set.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/math.h"
#include "gfx/vs_tokens.h"

namespace gfx {

struct VsRegisters {
  std::array<core::Vec4, VS::INPUT_COUNT> v{};
  std::array<core::Vec4, VS::CONST_COUNT> c{};
};

struct VsOutputs {
  core::Vec4 oPos{0, 0, 0, 1};
  std::array<core::Vec4, VS::COLOR_COUNT> oD{core::Vec4{1, 1, 1, 1}, core::Vec4{0, 0, 0, 0}};
  std::array<core::Vec4, VS::TEXCOORD_COUNT> oT{};
  float oFog = 1.0f;
  float oPts = 0.0f;
  // Components the program wrote (bit 0 = x ... bit 3 = w).
  uint8_t oPosWritten = 0, oFogWritten = 0, oPtsWritten = 0;
  std::array<uint8_t, VS::COLOR_COUNT> oDWritten{};
  std::array<uint8_t, VS::TEXCOORD_COUNT> oTWritten{};

  VsOutputs() {
    for (auto& t : oT) t = {0, 0, 0, 1};
  }
};

// Runs a decoded program (every decoded program runs).
VsOutputs RunVertexProgram(const VsProgram& program, const VsRegisters& in);
// Decodes and runs a token stream; false (and *error) when it does not decode.
bool RunVertexProgram(const std::vector<uint32_t>& tokens, const VsRegisters& in, VsOutputs* out,
                      std::string* error = nullptr);

// The input registers of one vertex as a declaration binds them: streams[s]
// points at the vertex's bytes in stream s and sizes[s] says how many there
// are. A binding on a stream with no bytes (null, or s >= streamCount) is
// skipped, as a draw skips an unset stream. FLOAT1..3 read the missing components as 0 with
// w = 1, D3DCOLOR reads B, G, R, A bytes as (R, G, B, A) / 255. Registers no
// binding reaches are (0, 0, 0, 1). False, and *out untouched, when a binding
// reads past its stream's bytes or has a type of no known size: the device
// refuses such a draw.
bool LoadVertexInputs(const std::vector<VsInputBinding>& bindings, const uint8_t* const* streams,
                      const size_t* sizes, size_t streamCount,
                      std::array<core::Vec4, VS::INPUT_COUNT>* out);

}  // namespace gfx
