// The translation of Direct3D state to GL state: colours, blend factors,
// compare functions, address modes, primitives, the normal matrix, and the
// fragment program key that texture stage 0 and the output tests make.
// Pairs with gl_state_translation.cpp, which also checks each state set.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/math.h"
#include "gfx/device.h"
#include "platform/linux/gl/gl_api.h"
#include "platform/linux/gl/gl_shaders.h"

namespace gl {

struct GlState;

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}


void Colour4(gfx::D3DCOLOR c, float out[4]);
GLenum BlendFactor(uint32_t b);
GLenum CompareFunc(uint32_t c);
GLint AddressMode(uint32_t a);
// Inverse transpose of the upper 3 x 3 block, for normals (row vectors).
void NormalMatrix(const core::Matrix& m, float out[9]);
bool Primitive(gfx::PrimitiveType type, uint32_t count, GLenum* mode, GLsizei* vertices);
// Texture stage 0 and the output tests as the fragment program needs them.
// Stage 1's texture when the added light is on and a program gives its inputs.
gfx::BaseTexture* AddedLightTexture(const GlState& s, bool program);
// The mip filter stage 0 samples with: the pass's (gfx::Device::SetPassMipFilter) when
// one is set, else the stage's MIPFILTER.
uint32_t StageZeroMipFilter(const GlState& s);
FragmentKey MakeFragmentKey(const GlState& s, int texKind, bool preTransformed);

}  // namespace gl
