// Direct3D state as the OpenGL device keeps it: the defaults, the checks of
// every state set (a value the device does not reproduce is reported), and
// its translation into GL values, samplers and fragment program keys.
#include "platform/linux/gl/gl_state_translation.h"

#include <cmath>

#include "platform/linux/gl/gl_device_state.h"

namespace gl {

using gfx::RenderState;
using gfx::TextureStageState;

// Unpacks a D3DCOLOR, whose bytes run alpha, red, green, blue from the top, into the red, green,
// blue, alpha order GL takes, scaled to 0..1. For example 0x80FF0000 gives {1, 0, 0, 0.502}.
void Colour4(gfx::D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float((c >> 24) & 0xFF) / 255.0f;
}

// SetRenderState stores SRCBLEND and DESTBLEND unchecked, so a bad factor is first reported here
// and then blends as GL_ONE.
GLenum BlendFactor(uint32_t b) {
  using namespace gfx::BLEND;
  switch (b) {
    case ZERO: return GL_ZERO;
    case ONE: return GL_ONE;
    case SRCCOLOR: return GL_SRC_COLOR;
    case INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case SRCALPHA: return GL_SRC_ALPHA;
    case INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case DESTALPHA: return GL_DST_ALPHA;
    case INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case DESTCOLOR: return GL_DST_COLOR;
    case INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case 11: return GL_SRC_ALPHA_SATURATE;
    default: ReportUnsupported("blend factor", b); return GL_ONE;
  }
}

// Serves comparison states that SetRenderState keeps without checking. A value outside the eight
// functions is reported and becomes GL_LEQUAL, which matches the default ZFUNC.
GLenum CompareFunc(uint32_t c) {
  using namespace gfx::CMP;
  switch (c) {
    case NEVER: return GL_NEVER;
    case LESS: return GL_LESS;
    case EQUAL: return GL_EQUAL;
    case LESSEQUAL: return GL_LEQUAL;
    case GREATER: return GL_GREATER;
    case NOTEQUAL: return GL_NOTEQUAL;
    case GREATEREQUAL: return GL_GEQUAL;
    case ALWAYS: return GL_ALWAYS;
    default: ReportUnsupported("compare function", c); return GL_LEQUAL;
  }
}

// CLAMP maps to the edge mode so that linear filtering at the rim never mixes in the border
// colour; only BORDER uses the colour that Sampler sets.
GLint AddressMode(uint32_t a) {
  using namespace gfx::TADDRESS;
  switch (a) {
    case WRAP: return GL_REPEAT;
    case MIRROR: return GL_MIRRORED_REPEAT;
    case CLAMP: return GL_CLAMP_TO_EDGE;
    case BORDER: return GL_CLAMP_TO_BORDER;
    default: ReportUnsupported("texture address mode", a); return GL_REPEAT;
  }
}

// Writes the inverse transpose of the upper-left 3x3 of m, row by row, which keeps normals
// perpendicular to surfaces under uneven scaling. For a scale of (2, 1, 1) the determinant is 2
// and the diagonal comes out as 0.5, 1, 1. The result is not normalized.
void NormalMatrix(const core::Matrix& m, float out[9]) {
  float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2),
        g = m(2, 0), h = m(2, 1), k = m(2, 2);
  // The cofactors of the first row come first because they also give the determinant, by expansion
  // along that row.
  float A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  // A matrix that flattens space has no inverse, so its 3x3 is copied as it is instead of dividing
  // by nearly zero. The limit is absolute: a uniform scale of 1e-11 has a determinant of 1e-33 and
  // takes this path too.
  if (std::fabs(det) < 1e-30f) {
    for (int i = 0; i < 9; ++i) out[i] = m(i / 3, i % 3);
    return;
  }
  float inv = 1.0f / det;
  // Cofactor matrix / det is the inverse transpose.
  float cof[9] = {A, B, C, -(b * k - c * h), a * k - c * g, -(a * h - b * g),
                  b * f - c * e, -(a * f - c * d), a * e - b * d};
  for (int i = 0; i < 9; ++i) out[i] = cof[i] * inv;
}

// Converts a Direct3D primitive count into a GL mode and vertex count. Lists use separate vertices
// and strips and fans share them: 4 triangles take 12 vertices as a list but 6 as a strip or fan.
bool Primitive(gfx::PrimitiveType type, uint32_t count, GLenum* mode, GLsizei* vertices) {
  using P = gfx::PrimitiveType;
  switch (type) {
    case P::POINTLIST: *mode = GL_POINTS; *vertices = GLsizei(count); return true;
    case P::LINELIST: *mode = GL_LINES; *vertices = GLsizei(count * 2); return true;
    case P::LINESTRIP: *mode = GL_LINE_STRIP; *vertices = GLsizei(count + 1); return true;
    case P::TRIANGLELIST: *mode = GL_TRIANGLES; *vertices = GLsizei(count * 3); return true;
    case P::TRIANGLESTRIP: *mode = GL_TRIANGLE_STRIP; *vertices = GLsizei(count + 2); return true;
    case P::TRIANGLEFAN: *mode = GL_TRIANGLE_FAN; *vertices = GLsizei(count + 2); return true;
  }
  // Reached only by a value outside the enumeration; mode and vertices are then left unwritten, so
  // the caller must check the result before using them.
  return false;
}

// Returns the stage 1 texture when the added light really applies: a vertex program is in use, the
// switch is on and the bound texture is 2D. Otherwise null, which MakeFragmentKey turns into a key
// without the added light.
gfx::BaseTexture* AddedLightTexture(const GlState& s, bool program) {
  gfx::BaseTexture* t = s.textures[1];
  if (!program || !s.addedLight || !t ||
      t->GetType() != gfx::ResourceType::TEXTURE)
    return nullptr;
  return t;
}

// The pass setting overrides stage 0's MIPFILTER at the time of reading, leaving the stored stage
// state alone. kStage and unknown values both take the default branch.
uint32_t StageZeroMipFilter(const GlState& s) {
  switch (s.passMip) {
    case gfx::PassMip::kNone: return gfx::TEXF::NONE;
    case gfx::PassMip::kNearest: return gfx::TEXF::POINT;
    default: return s.tss[0][uint32_t(gfx::TextureStageState::MIPFILTER)];
  }
}

// Reduces the state to what changes the fragment program's text, so that states which draw alike
// share one program. Values such as the fog colour or texture factor stay out, since they arrive
// as uniforms.
FragmentKey MakeFragmentKey(const GlState& s, int texKind, bool preTransformed) {
  using T = TextureStageState;
  using R = RenderState;
  const auto& t = s.tss[0];
  // SetTextureStageState stores even the operations it reports, so they can turn up here; any but
  // these four become DISABLE.
  auto op = [](uint32_t o) {
    return uint8_t(o == gfx::TOP::SELECTARG1 || o == gfx::TOP::SELECTARG2 ||
                           o == gfx::TOP::MODULATE || o == gfx::TOP::BLENDDIFFUSEALPHA
                       ? o
                       : gfx::TOP::DISABLE);
  };
  FragmentKey k;
  k.texKind = uint8_t(texKind);
  k.colorOp = op(t[uint32_t(T::COLOROP)]);
  // Only the low four bits select the argument. Modifier flags above them are dropped, so 0x12
  // becomes 2.
  k.colorArg1 = uint8_t(t[uint32_t(T::COLORARG1)] & 15);
  k.colorArg2 = uint8_t(t[uint32_t(T::COLORARG2)] & 15);
  k.alphaOp = op(t[uint32_t(T::ALPHAOP)]);
  k.alphaArg1 = uint8_t(t[uint32_t(T::ALPHAARG1)] & 15);
  k.alphaArg2 = uint8_t(t[uint32_t(T::ALPHAARG2)] & 15);
  k.specularAdd = s.rs[uint32_t(R::SPECULARENABLE)] != 0;
  // Pre-transformed vertices are drawn without fog, whatever FOGENABLE says.
  k.fog = s.rs[uint32_t(R::FOGENABLE)] != 0 && !preTransformed;
  uint32_t func = s.rs[uint32_t(R::ALPHAFUNC)];
  // With the test off, or a function outside 1 to 8, the key holds 8 (ALWAYS). Changing ALPHAFUNC
  // while the test is off therefore does not ask for another program.
  k.alphaFunc = uint8_t(s.rs[uint32_t(R::ALPHATESTENABLE)] && func >= 1 && func <= 8 ? func : 8);
  // An odd shader value counts as a vertex program; an even one means the fixed-function stage.
  k.addedLight = AddedLightTexture(s, !preTransformed && (s.shader & 1)) != nullptr;
  return k;
}

// Writes the defaults straight into the arrays, bypassing the setters and their reports. The bound
// textures, the current shader and the sampler cache are left as they are.
void GlState::DefaultStates() {
  // Zero is the default for every state not set below, so blending, fog and the alpha test start
  // switched off.
  rs.fill(0);
  addedLight = false;
  passMip = gfx::PassMip::kStage;
  passCull = 0;
  using R = RenderState;
  // Float states live in the same integer array as bit patterns: FOGEND at 1.0f is stored as
  // 0x3F800000.
  auto set = [this](R s, uint32_t v) { rs[uint32_t(s)] = v; };
  set(R::ZENABLE, 1);
  set(R::FILLMODE, 3);
  set(R::SHADEMODE, 2);
  set(R::ZWRITEENABLE, 1);
  set(R::LASTPIXEL, 1);
  set(R::SRCBLEND, gfx::BLEND::ONE);
  set(R::DESTBLEND, gfx::BLEND::ZERO);
  set(R::CULLMODE, gfx::CULL::CCW);
  set(R::ZFUNC, gfx::CMP::LESSEQUAL);
  set(R::ALPHAFUNC, gfx::CMP::ALWAYS);
  set(R::FOGEND, FloatBits(1.0f));
  set(R::FOGDENSITY, FloatBits(1.0f));
  set(R::TEXTUREFACTOR, 0xFFFFFFFFu);
  set(R::CLIPPING, 1);
  set(R::LIGHTING, 1);
  set(R::COLORVERTEX, 1);
  set(R::LOCALVIEWER, 1);
  set(R::DIFFUSEMATERIALSOURCE, gfx::MCS::COLOR1);
  set(R::SPECULARMATERIALSOURCE, gfx::MCS::COLOR2);
  set(R::COLORWRITEENABLE, 0xF);
  set(R::BLENDOP, 1);
  for (uint32_t st = 0; st < tss.size(); ++st) {
    auto& t = tss[st];
    t.fill(0);
    using T = TextureStageState;
    // Only stage 0 starts enabled: its colour is texture times the current colour, and its alpha
    // is the texture's alone.
    t[uint32_t(T::COLOROP)] = st == 0 ? gfx::TOP::MODULATE : gfx::TOP::DISABLE;
    t[uint32_t(T::ALPHAOP)] = st == 0 ? gfx::TOP::SELECTARG1 : gfx::TOP::DISABLE;
    t[uint32_t(T::COLORARG1)] = t[uint32_t(T::ALPHAARG1)] = gfx::TA::TEXTURE;
    t[uint32_t(T::COLORARG2)] = t[uint32_t(T::ALPHAARG2)] = gfx::TA::CURRENT;
    t[uint32_t(T::TEXCOORDINDEX)] = st;
    t[uint32_t(T::ADDRESSU)] = t[uint32_t(T::ADDRESSV)] = t[uint32_t(T::ADDRESSW)] =
        gfx::TADDRESS::WRAP;
    t[uint32_t(T::MAGFILTER)] = t[uint32_t(T::MINFILTER)] = gfx::TEXF::POINT;
    t[uint32_t(T::MIPFILTER)] = gfx::TEXF::NONE;
    t[uint32_t(T::MAXANISOTROPY)] = 1;
  }
  world = view = projection = texture0 = core::Identity();
  material = {};
  light = {};
  lightOn = false;
  constants.fill(0.0f);
  // The values above were overwritten without the setters, so every group must be marked here or
  // programs would keep drawing with their old uniforms.
  for (int g = 0; g < kGroups; ++g) Touch(Group(g));
}

// Returns the sampler object for a key, creating it on first use. The key holds, in order, the
// mag, min and mip filters, the U, V and W address modes, the border colour and the LOD bias as
// float bits.
GLuint GlState::Sampler(const std::array<uint32_t, 8>& key) {
  // Looking up a new key inserts a zero name, which stands for not yet created. The reference lets
  // glGenSamplers write the name directly into the cache.
  GLuint& sm = samplers[key];
  if (sm) return sm;
  glGenSamplers(1, &sm);
  uint32_t mag = key[0], min = key[1], mip = key[2];
  GLint magF = mag == gfx::TEXF::LINEAR ? GL_LINEAR : GL_NEAREST;
  GLint minF;
  // GL joins the min and mip filters in one value: min LINEAR with mip POINT gives
  // GL_LINEAR_MIPMAP_NEAREST. Without a mip filter the plain modes sample the base level only.
  bool linear = min == gfx::TEXF::LINEAR;
  if (mip == gfx::TEXF::LINEAR)
    minF = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
  else if (mip == gfx::TEXF::POINT)
    minF = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  else
    minF = linear ? GL_LINEAR : GL_NEAREST;
  float border[4];
  Colour4(key[6], border);
  glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, magF);
  glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, minF);
  // The address modes are not checked when set, so an unknown one is reported here, and only when
  // its key is first seen.
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, AddressMode(key[3]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, AddressMode(key[4]));
  glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, AddressMode(key[5]));
  glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
  glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, BitsFloat(key[7]));
  return sm;
}

// --- states ------------------------------------------------------------------

HRESULT GlDevice::SetRenderState(RenderState state, uint32_t value) {
  // An index beyond the array is the only failure. Every other value is stored and returns S_OK
  // even when reported, so GetRenderState gives back what was set.
  uint32_t n = uint32_t(state);
  if (n >= s_->rs.size()) {
    ReportUnsupported("render state", n, value);
    return D3DERR_INVALIDCALL;
  }
  using R = RenderState;
  switch (state) {
    // Reproduced at draw time.
    case R::ZENABLE:
      if (value > 1) ReportUnsupported("ZENABLE", value);
      break;
    case R::ZWRITEENABLE: case R::SRCBLEND: case R::DESTBLEND: case R::CULLMODE: case R::ZFUNC:
    case R::ALPHABLENDENABLE: case R::FOGENABLE: case R::SPECULARENABLE: case R::FOGCOLOR:
    case R::FOGSTART: case R::FOGEND: case R::RANGEFOGENABLE: case R::TEXTUREFACTOR:
    case R::LIGHTING: case R::AMBIENT: case R::COLORVERTEX: case R::NORMALIZENORMALS:
    case R::DIFFUSEMATERIALSOURCE: case R::SPECULARMATERIALSOURCE:
    case R::AMBIENTMATERIALSOURCE: case R::EMISSIVEMATERIALSOURCE: case R::COLORWRITEENABLE:
    case R::DITHERENABLE: case R::CLIPPING: case R::LASTPIXEL: case R::ALPHAREF:
    case R::ALPHAFUNC: case R::FOGDENSITY:
      break;
    case R::FOGVERTEXMODE:
      if (value != gfx::FOG::NONE && value != gfx::FOG::LINEAR)
        ReportUnsupported("FOGVERTEXMODE", value);
      break;
    // Accepted at the Direct3D default only.
    case R::FOGTABLEMODE: if (value != gfx::FOG::NONE) ReportUnsupported("FOGTABLEMODE", value); break;
    case R::FILLMODE: if (value != 3) ReportUnsupported("FILLMODE", value); break;
    case R::SHADEMODE: if (value != 2) ReportUnsupported("SHADEMODE", value); break;
    case R::ALPHATESTENABLE: break;
    case R::STENCILENABLE: if (value) ReportUnsupported("STENCILENABLE", value); break;
    // The default here is on, so zero is the value that gets reported, unlike the states above.
    case R::LOCALVIEWER: if (!value) ReportUnsupported("LOCALVIEWER", value); break;
    case R::BLENDOP: if (value != 1) ReportUnsupported("BLENDOP", value); break;
    default: ReportUnsupported("render state", n, value); break;
  }
  // Only states uploaded as uniforms mark a group, and only on a real change, so setting the same
  // value again causes no upload. A new uniform-backed state needs a case here, or programs keep
  // its old value.
  if (s_->rs[n] != value) {
    switch (state) {
      case R::FOGSTART: case R::FOGEND: case R::FOGCOLOR: s_->Touch(kFog); break;
      case R::TEXTUREFACTOR: case R::ALPHAREF: s_->Touch(kFactor); break;
      case R::AMBIENT: s_->Touch(kLighting); break;
      default: break;
    }
  }
  s_->rs[n] = value;
  return S_OK;
}

// No group is touched: the switch takes effect through the fragment key, which selects another
// program.
HRESULT GlDevice::SetAddedLight(bool on) {
  s_->addedLight = on;
  return S_OK;
}

// Kept apart from the stage states, so GetTextureStageState still returns the stage's own
// MIPFILTER; StageZeroMipFilter combines the two.
HRESULT GlDevice::SetPassMipFilter(uint32_t passMip) {
  // Reported, kept, and sampled as the stage's own MIPFILTER.
  if (passMip > gfx::PassMip::kNearest) ReportUnsupported("pass mip filter", passMip);
  s_->passMip = passMip;
  return S_OK;
}

// Kept apart from CULLMODE, which GetRenderState goes on returning unchanged.
HRESULT GlDevice::SetPassCull(uint32_t cull) {
  // Reported, kept, and drawn as CULL::CCW.
  if (cull > gfx::CULL::CCW) ReportUnsupported("pass cull mode", cull);
  s_->passCull = cull;
  return S_OK;
}

HRESULT GlDevice::GetRenderState(RenderState state, uint32_t* value) {
  uint32_t n = uint32_t(state);
  if (!value || n >= s_->rs.size()) return D3DERR_INVALIDCALL;
  *value = s_->rs[n];
  return S_OK;
}

// A stage or state out of range fails without a report. Within range, an unsupported value is
// reported but still stored.
HRESULT GlDevice::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
  uint32_t n = uint32_t(state);
  if (stage >= 8 || n >= 32) return D3DERR_INVALIDCALL;
  using T = TextureStageState;
  auto argOk = [](uint32_t a) {
    return a == gfx::TA::DIFFUSE || a == gfx::TA::CURRENT || a == gfx::TA::TEXTURE ||
           a == gfx::TA::TFACTOR || a == gfx::TA::SPECULAR;
  };
  switch (state) {
    case T::COLOROP: case T::ALPHAOP:
      // Stage 0 may use these five operations, while later stages accept only DISABLE.
      if (stage == 0 ? !(value == gfx::TOP::DISABLE || value == gfx::TOP::SELECTARG1 ||
                         value == gfx::TOP::SELECTARG2 || value == gfx::TOP::MODULATE ||
                         value == gfx::TOP::BLENDDIFFUSEALPHA)
                     : value != gfx::TOP::DISABLE)
        ReportUnsupported(state == T::COLOROP ? "COLOROP" : "ALPHAOP", stage, value);
      break;
    case T::COLORARG1: case T::COLORARG2: case T::ALPHAARG1: case T::ALPHAARG2:
      if (!argOk(value)) ReportUnsupported("texture argument", n, value);
      break;
    case T::TEXCOORDINDEX:
      // Each stage may use its own coordinate set or a reflection vector tagged with its own
      // number: stage 1 accepts 1, but 0 is reported.
      if (value != stage && value != (gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR | stage))
        ReportUnsupported("TEXCOORDINDEX", stage, value);
      break;
    case T::TEXTURETRANSFORMFLAGS:
      if (value > gfx::TTFF::COUNT4) ReportUnsupported("TEXTURETRANSFORMFLAGS", stage, value);
      break;
    case T::MAGFILTER: case T::MINFILTER:
      if (value != gfx::TEXF::POINT && value != gfx::TEXF::LINEAR)
        ReportUnsupported("texture filter", n, value);
      break;
    case T::MIPFILTER:
      if (value > gfx::TEXF::LINEAR) ReportUnsupported("MIPFILTER", value);
      break;
    case T::ADDRESSU: case T::ADDRESSV: case T::ADDRESSW: case T::BORDERCOLOR:
    case T::MIPMAPLODBIAS: case T::MAXANISOTROPY:
      break;
    case T::MAXMIPLEVEL: if (value) ReportUnsupported("MAXMIPLEVEL", value); break;
    default: ReportUnsupported("texture stage state", n, value); break;
  }
  s_->tss[stage][n] = value;
  return S_OK;
}

HRESULT GlDevice::GetTextureStageState(uint32_t stage, TextureStageState state,
                                       uint32_t* value) {
  uint32_t n = uint32_t(state);
  if (!value || stage >= 8 || n >= 32) return D3DERR_INVALIDCALL;
  *value = s_->tss[stage][n];
  return S_OK;
}

// Copies the matrix and marks the transforms, even if it is equal to the old one. An unsupported
// transform fails, unlike an unsupported render state, because there is no slot to keep it in.
HRESULT GlDevice::SetTransform(gfx::TransformState state, const core::Matrix* m) {
  if (!m) return D3DERR_INVALIDCALL;
  switch (state) {
    case gfx::TransformState::WORLD: s_->world = *m; break;
    case gfx::TransformState::VIEW: s_->view = *m; break;
    case gfx::TransformState::PROJECTION: s_->projection = *m; break;
    case gfx::TransformState::TEXTURE0: s_->texture0 = *m; break;
    default: ReportUnsupported("transform", uint32_t(state)); return D3DERR_INVALIDCALL;
  }
  s_->Touch(kTransforms);
  return S_OK;
}

HRESULT GlDevice::SetMaterial(const gfx::Material* m) {
  if (!m) return D3DERR_INVALIDCALL;
  s_->material = *m;
  s_->Touch(kLighting);
  return S_OK;
}

// Only a directional light at index 0 is kept. Another type at index 0 is reported yet returns
// S_OK with the previous light still in place; any other index fails.
HRESULT GlDevice::SetLight(uint32_t index, const gfx::Light* l) {
  if (!l) return D3DERR_INVALIDCALL;
  if (index != 0 || l->Type != gfx::LightType::DIRECTIONAL) {
    ReportUnsupported("light", index, uint32_t(l->Type));
    return index == 0 ? S_OK : D3DERR_INVALIDCALL;
  }
  s_->light = *l;
  s_->Touch(kLighting);
  return S_OK;
}

// Turning off a light other than 0 succeeds silently, since none can be on. lightOn is part of the
// fixed-function vertex key rather than a uniform, so no group is touched.
HRESULT GlDevice::LightEnable(uint32_t index, bool enable) {
  if (index != 0) {
    if (enable) ReportUnsupported("light", index);
    return S_OK;
  }
  s_->lightOn = enable;
  return S_OK;
}

}  // namespace gl
