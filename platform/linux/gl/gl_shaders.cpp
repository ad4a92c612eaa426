// GLSL of the OpenGL device. Matrices arrive as Direct3D's row-major floats,
// which GLSL reads as their transpose, so "M * p" computes p x M.
#include "platform/linux/gl/gl_shaders.h"

#include <cstdio>

namespace gl {

namespace {

// Shared by both vertex stages: our offscreen target stores the top row
// first, D3D's pixel centres sit on integer coordinates (half a pixel from
// GL's), and D3D's clip depth runs over [0, w]. A window's own framebuffer
// stores the bottom row first: uFlipY (-1) mirrors the finished position
// there, so both show the same picture. Positions are invariant: the
// caustic passes redraw the same geometry through another program with
// LESSEQUAL depth. kDepthRemap comes from the prelude.
const char kFinishPosition[] = R"(
invariant gl_Position;
uniform vec2 uPixelOffset;  // (1 / width, 1 / height)
uniform float uFlipY;       // 1 offscreen, -1 in a window's framebuffer
vec4 FinishPosition(vec4 p) {
  p.y = -p.y;
  p.xy += uPixelOffset * p.w;
  if (kDepthRemap) p.z = 2.0 * p.z - p.w;
  p.y *= uFlipY;
  return p;
}
)";

// Both vertex stages write these outputs and kFragment declares the same names and types as
// inputs. Change one side alone and the program no longer links or loses a value.
const char kVaryingsOut[] = R"(
out vec4 vDiffuse;
out vec4 vSpecular;
out vec4 vTex0;
out float vFog;
)";

// The k constants come from FixedFunctionVertexSource, so each key compiles its own variant.
// Pre-transformed vertices carry pixels and 1/w: with a 640 wide viewport x = 319.5 gives ndc 0,
// and multiplying by w cancels the later divide. Their y isn't negated, since row 0 is stored
// first, and they return before lighting and fog. The rest are lit in camera space with the eye at
// the origin. Source falls back to the material when the vertex lacks the colour. Linear fog from
// 10 to 50 at distance 20 gives vFog 0.75.
const char kFixedFunctionMain[] = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec4 aTex0;

uniform vec2 uViewport;
uniform mat4 uWorldView;
uniform mat3 uNormalMatrix;
uniform mat4 uProjection;

uniform vec3 uLightToward;  // camera space, unit, towards the light
uniform vec4 uLightDiffuse, uLightSpecular, uLightAmbient;
uniform vec4 uMatDiffuse, uMatAmbient, uMatSpecular, uMatEmissive;
uniform float uMatPower;
uniform vec4 uGlobalAmbient;

uniform mat4 uTexMatrix;
uniform float uFogStart, uFogEnd;

vec4 Source(int which, vec4 material) {
  if (kColorVertex != 0) {
    if (which == 1 && kHasDiffuse != 0) return aDiffuse;
    if (which == 2 && kHasSpecular != 0) return aSpecular;
  }
  return material;
}

void main() {
  vec4 diffuse = kHasDiffuse != 0 ? aDiffuse : vec4(1.0);
  vec4 specular = kHasSpecular != 0 ? aSpecular : vec4(0.0);
  if (kPreTransformed != 0) {
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy + 0.5) / uViewport * 2.0 - 1.0;
    float z = kDepthRemap ? 2.0 * aPosition.z - 1.0 : aPosition.z;
    gl_Position = vec4(ndc.x * w, ndc.y * w * uFlipY, z * w, w);
    vDiffuse = clamp(diffuse, 0.0, 1.0);
    vSpecular = clamp(specular, 0.0, 1.0);
    vTex0 = aTex0;
    vFog = 1.0;
    return;
  }
  vec4 pc = uWorldView * vec4(aPosition.xyz, 1.0);
  vec3 n = uNormalMatrix * aNormal;
  if (kNormalize != 0 && dot(n, n) > 0.0) n = normalize(n);
  if (kLighting != 0) {
    vec4 cd = Source(kMaterialSource.x, uMatDiffuse);
    vec4 cs = Source(kMaterialSource.y, uMatSpecular);
    vec4 ca = Source(kMaterialSource.z, uMatAmbient);
    vec4 ce = Source(kMaterialSource.w, uMatEmissive);
    vec3 amb = uGlobalAmbient.rgb;
    vec3 dif = vec3(0.0);
    vec3 spe = vec3(0.0);
    if (kLightOn != 0 && kHasNormal != 0) {
      amb += uLightAmbient.rgb;
      float t = dot(n, uLightToward);
      dif += max(t, 0.0) * uLightDiffuse.rgb;
      if (kSpecularEnable != 0 && t > 0.0) {
        vec3 h = normalize(uLightToward - normalize(pc.xyz));
        float s = dot(n, h);
        if (s > 0.0) spe += pow(s, uMatPower) * uLightSpecular.rgb;
      }
    }
    diffuse = vec4(ce.rgb + ca.rgb * amb + cd.rgb * dif, cd.a);
    specular = vec4(cs.rgb * spe, cs.a);
  }
  vec4 tc = aTex0;
  if (kTexGen == 3) tc = vec4(reflect(normalize(pc.xyz), n), 1.0);
  if (kTexTransform != 0) tc = uTexMatrix * vec4(tc.xyz, 1.0);
  vTex0 = tc;
  vFog = 1.0;
  if (kFogMode == 3) {
    float d = kRangeFog != 0 ? length(pc.xyz) : abs(pc.z);
    vFog = clamp((uFogEnd - d) / (uFogEnd - uFogStart), 0.0, 1.0);
  }
  vDiffuse = clamp(diffuse, 0.0, 1.0);
  vSpecular = clamp(specular, 0.0, 1.0);
  gl_Position = FinishPosition(uProjection * pc);
}
)";

// Colour and alpha go through Combine separately, each with its own operation and arguments.
// Without a texture, tex stays white, so a modulate leaves the other argument unchanged. Specular
// is added before fog, and the alpha test comes last. It compares in eight-bit steps, as uAlphaRef
// is 0..255: alpha 0.5 becomes floor(128.0) = 128 and passes "greater or equal" against 128.
// Function 8 skips the test. FragmentSource searches this text for the fog line, so the two must
// stay identical.
const char kFragment[] = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec4 vTex0;
in float vFog;
out vec4 fragColour;

uniform vec4 uTextureFactor;
uniform vec3 uFogColour;
uniform float uAlphaRef;  // 0..255

vec4 Argument(int a, vec4 tex) {
  int which = a & 15;
  if (which == 2) return tex;
  if (which == 3) return uTextureFactor;
  if (which == 4) return vSpecular;
  return vDiffuse;  // diffuse, and current at stage 0
}

vec4 Combine(ivec3 stage, vec4 tex) {
  vec4 a1 = Argument(stage.y, tex);
  vec4 a2 = Argument(stage.z, tex);
  if (stage.x == 2) return a1;
  if (stage.x == 3) return a2;
  if (stage.x == 4) return a1 * a2;
  if (stage.x == 12) return mix(a2, a1, vDiffuse.a);
  return vDiffuse;  // disable
}

bool AlphaPasses(float a) {
  float v = floor(a * 255.0 + 0.5);
  if (kAlphaFunc == 1) return false;
  if (kAlphaFunc == 2) return v < uAlphaRef;
  if (kAlphaFunc == 3) return v == uAlphaRef;
  if (kAlphaFunc == 4) return v <= uAlphaRef;
  if (kAlphaFunc == 5) return v > uAlphaRef;
  if (kAlphaFunc == 6) return v != uAlphaRef;
  if (kAlphaFunc == 7) return v >= uAlphaRef;
  return true;
}

void main() {
  vec4 tex = vec4(1.0);
#if TEX_KIND == 1
  tex = texture(uTex2D, vTex0.xy);
#elif TEX_KIND == 2
  tex = texture(uTexCube, vTex0.xyz);
#endif
  vec4 c = vec4(Combine(kColorStage, tex).rgb, Combine(kAlphaStage, tex).a);
  if (kSpecularAdd) c.rgb = min(c.rgb + vSpecular.rgb, vec3(1.0));
  if (kFogEnable) c.rgb = mix(uFogColour, c.rgb, vFog);
  if (kAlphaFunc != 8 && !AlphaPasses(c.a)) discard;
  fragColour = c;
}
)";

// Serves both source swizzles and write masks: component 0 is x and 3 is w.
const char kComponents[] = "xyzw";

// The names returned here must match the locals, inputs and uniforms that TranslateVertexProgram
// and kProgramHelpers declare. The same name serves for reading and writing, except for the
// address register.
std::string RegisterName(gfx::VsRegisterType type, uint32_t index, bool relative) {
  char buf[48];
  switch (type) {
    case gfx::VsRegisterType::TEMP: std::snprintf(buf, sizeof buf, "r%u", index); break;
    case gfx::VsRegisterType::INPUT: std::snprintf(buf, sizeof buf, "v%u", index); break;
    case gfx::VsRegisterType::CONST:
      // A relative index is known only when the shader runs, so it goes through ConstRel, which
      // checks the range and gives zero outside c[0..95]. A fixed index reads the array directly.
      if (relative)
        std::snprintf(buf, sizeof buf, "ConstRel(a0.x + %u)", index);
      else
        std::snprintf(buf, sizeof buf, "c[%u]", index);
      break;
    // a0 is an ivec4, while expressions work on vec4, hence the conversion. The result can't be
    // assigned to, so writes to a0 are generated separately in TranslateVertexProgram.
    case gfx::VsRegisterType::ADDR: std::snprintf(buf, sizeof buf, "vec4(a0)"); break;
    case gfx::VsRegisterType::RASTOUT:
      // Index 0 is the position handed to FinishPosition, 1 the fog value whose x becomes vFog.
      std::snprintf(buf, sizeof buf, "%s",
                    index == 0 ? "oPos" : index == 1 ? "oFog" : "oPts");
      break;
    case gfx::VsRegisterType::ATTROUT: std::snprintf(buf, sizeof buf, "oD%u", index); break;
    case gfx::VsRegisterType::TEXCRDOUT: std::snprintf(buf, sizeof buf, "oT%u", index); break;
  }
  return buf;
}

// Constant 5, negated, with swizzle xyzz becomes "(-c[5].xyzz)". The parentheses keep a
// subtraction of a negated source from forming "--" and let callers append another selection such
// as ".w" to the whole operand. indexOffset steps through consecutive registers for the matrix
// instructions.
std::string Source(const gfx::VsSource& s, uint32_t indexOffset = 0) {
  std::string r = s.negate ? "(-" : "(";
  r += RegisterName(s.type, s.index + indexOffset, s.relative);
  r += '.';
  for (int i = 0; i < 4; ++i) r += kComponents[s.Component(i)];
  return r + ")";
}

// Bit 0 stands for x, so 0x5 gives "xz". The caller puts the same text on both sides of an
// assignment, which keeps the components lined up. A zero mask gives an empty string, which the
// caller must not emit.
std::string Mask(uint8_t mask) {
  std::string m;
  for (int i = 0; i < 4; ++i)
    if (mask & (1 << i)) m += kComponents[i];
  return m;
}

// The value of one instruction as a vec4 expression; scalar results are
// replicated, as the device writes them.
bool Expression(const gfx::VsInstruction& in, std::string* expr, uint8_t* maskLimit,
                std::string* error) {
  using Op = gfx::VsOpcode;
  auto s = [&](int i) { return Source(in.src[i]); };
  // Scalar instructions read the w of the swizzled source.
  auto x = [&](int i) { return Source(in.src[i]) + ".w"; };
  // Builds a matrix product from n dot products of source 0 with consecutive registers starting at
  // source 1. For M3x3 with c[4], the rows use c[4], c[5] and c[6], each cut to .xyz, and the last
  // component is filled with 0.0. The filler only makes a full vec4; maskLimit keeps it from being
  // written.
  auto rows = [&](int n, const char* fn, const char* sw) {
    std::string e = "vec4(";
    for (int i = 0; i < 4; ++i) {
      if (i) e += ", ";
      if (i < n)
        e += std::string(fn) + "(" + s(0) + sw + ", " + Source(in.src[1], i) + sw + ")";
      else
        e += "0.0";
    }
    return e + ")";
  };
  *maskLimit = 0xF;
  switch (in.opcode) {
    case Op::MOV: *expr = s(0); return true;
    case Op::ADD: *expr = s(0) + " + " + s(1); return true;
    case Op::SUB: *expr = s(0) + " - " + s(1); return true;
    case Op::MUL: *expr = s(0) + " * " + s(1); return true;
    case Op::MAD: *expr = s(0) + " * " + s(1) + " + " + s(2); return true;
    case Op::DP3: *expr = "vec4(dot(" + s(0) + ".xyz, " + s(1) + ".xyz))"; return true;
    case Op::DP4: *expr = "vec4(dot(" + s(0) + ", " + s(1) + "))"; return true;
    case Op::MIN: *expr = "min(" + s(0) + ", " + s(1) + ")"; return true;
    case Op::MAX: *expr = "max(" + s(0) + ", " + s(1) + ")"; return true;
    // The comparison yields booleans per component, and the vec4 constructor turns them into 1.0
    // or 0.0.
    case Op::SLT: *expr = "vec4(lessThan(" + s(0) + ", " + s(1) + "))"; return true;
    case Op::SGE: *expr = "vec4(greaterThanEqual(" + s(0) + ", " + s(1) + "))"; return true;
    case Op::RCP: *expr = "vec4(Rcp(" + x(0) + "))"; return true;
    case Op::RSQ: *expr = "vec4(Rsq(" + x(0) + "))"; return true;
    case Op::EXP: *expr = "vec4(exp2(" + x(0) + "))"; return true;
    case Op::EXPP: *expr = "Expp(" + x(0) + ")"; return true;
    case Op::LOG: *expr = "vec4(Log2Abs(" + x(0) + "))"; return true;
    case Op::LOGP: *expr = "Logp(" + x(0) + ")"; return true;
    case Op::LIT: *expr = "Lit(" + s(0) + ")"; return true;
    // Each component takes its factors from fixed places: x is 1, y the product of both y, z from
    // source 0 and w from source 1.
    case Op::DST:
      *expr = "vec4(1.0, " + s(0) + ".y * " + s(1) + ".y, " + s(0) + ".z, " + s(1) + ".w)";
      return true;
    case Op::FRC: *expr = "fract(" + s(0) + ")"; return true;
    case Op::M4x4: *expr = rows(4, "dot", ""); return true;
    // Three rows give three results, so w is cut from the write mask and the destination keeps its
    // old w.
    case Op::M4x3: *expr = rows(3, "dot", ""); *maskLimit = 0x7; return true;
    case Op::M3x4: *expr = rows(4, "dot", ".xyz"); return true;
    case Op::M3x3: *expr = rows(3, "dot", ".xyz"); *maskLimit = 0x7; return true;
    case Op::M3x2: *expr = rows(2, "dot", ".xyz"); *maskLimit = 0x3; return true;
    default: break;
  }
  // An unknown opcode fails the whole translation, because skipping it would leave later
  // instructions reading wrong values.
  char buf[64];
  std::snprintf(buf, sizeof buf, "opcode %u has no translation", unsigned(in.opcode));
  *error = buf;
  return false;
}

// Values that GLSL leaves undefined are handled by hand: the logarithm of zero returns the bit
// pattern of minus infinity. Logp splits the float's bits, so 10 gives exponent 3 and mantissa
// 1.25; Expp(2.5) gives 4 and the fraction 0.5. Reduced clears the low eight mantissa bits. Lit
// leaves z at 0 unless both s.x and s.y are positive, which also keeps pow away from a negative
// base. The 96 in the array and in ConstRel must change together.
const char kProgramHelpers[] = R"(
uniform vec4 c[96];
vec4 ConstRel(int i) { return i >= 0 && i < 96 ? c[i] : vec4(0.0); }
float Rcp(float x) { return x == 1.0 ? 1.0 : 1.0 / x; }
float Rsq(float x) { float a = abs(x); return a == 1.0 ? 1.0 : 1.0 / sqrt(a); }
float Log2Abs(float x) { float a = abs(x); return a != 0.0 ? log2(a) : uintBitsToFloat(0xFF800000u); }
// expp and logp keep the reduced precision of their z result.
float Reduced(float f) { return uintBitsToFloat(floatBitsToUint(f) & 0xFFFFFF00u); }
vec4 Expp(float x) { float f = floor(x); return vec4(exp2(f), x - f, Reduced(exp2(x)), 1.0); }
vec4 Logp(float x) {
  float a = abs(x);
  if (a == 0.0) return vec4(uintBitsToFloat(0xFF800000u), 1.0, uintBitsToFloat(0xFF800000u), 1.0);
  uint bits = floatBitsToUint(a);
  float e = float(int(bits >> 23) - 127);
  float m = uintBitsToFloat((bits & 0x7FFFFFu) | 0x3F800000u);
  return vec4(e, m, Reduced(log2(a)), 1.0);
}
vec4 Lit(vec4 s) {
  vec4 d = vec4(1.0, 0.0, 0.0, 1.0);
  float power = clamp(s.w, -127.9961, 127.9961);
  if (s.x > 0.0) {
    d.y = s.x;
    if (s.y > 0.0) d.z = pow(s.y, power);
  }
  return d;
}
// NaN clamps to 0, as the device clamps colours and fog.
vec4 Clamp01(vec4 v) { return mix(vec4(0.0), min(v, vec4(1.0)), greaterThan(v, vec4(0.0))); }
)";

}  // namespace

// These names must match the outputs that TranslateVertexProgram declares when capture is set. In
// this order they are four vec4s and one float, 17 floats per vertex.
const char* const kCaptureVaryings[5] = {"xPos", "xD0", "xD1", "xT0", "xFog"};

// Packs the key into 25 bits: ten flags at 0 to 9, material sources at 10 to 17, then texGen,
// texTransform and fogMode. The flags are shifted unmasked, so each must be 0 or 1.
uint32_t FixedVertexKey::Packed() const {
  uint32_t k = uint32_t(preTransformed) | uint32_t(hasDiffuse) << 1 | uint32_t(hasSpecular) << 2 |
               uint32_t(hasNormal) << 3 | uint32_t(lighting) << 4 | uint32_t(lightOn) << 5 |
               uint32_t(specularEnable) << 6 | uint32_t(normalize) << 7 |
               uint32_t(colorVertex) << 8 | uint32_t(rangeFog) << 9;
  // Each source takes two bits: entry 0 sits at bits 10 and 11, entry 3 at 16 and 17. Masking
  // keeps a large value out of its neighbour's bits, but such a value then packs like a smaller
  // one.
  for (int i = 0; i < 4; ++i) k |= uint32_t(materialSource[i] & 3) << (10 + 2 * i);
  k |= uint32_t(texGen & 3) << 18 | uint32_t(texTransform & 7) << 20 | uint32_t(fogMode & 3) << 23;
  return k;
}

// Needs 35 bits, so every field is widened before its shift: alphaFunc spans bits 30 to 33 and
// addedLight is bit 34. Arguments keep their low four bits, just as FragmentSource prints them, so
// keys that differ only above those bits share both number and text.
uint64_t FragmentKey::Packed() const {
  return uint64_t(texKind & 3) | uint64_t(colorOp & 31) << 2 | uint64_t(colorArg1 & 15) << 7 |
         uint64_t(colorArg2 & 15) << 11 | uint64_t(alphaOp & 31) << 15 |
         uint64_t(alphaArg1 & 15) << 20 | uint64_t(alphaArg2 & 15) << 24 |
         uint64_t(specularAdd) << 28 | uint64_t(fog) << 29 | uint64_t(alphaFunc & 15) << 30 |
         uint64_t(addedLight) << 34;
}

namespace {

// GLSL wants #version ahead of everything else, so this must start the source. FinishPosition and
// the fixed-function main both read kDepthRemap.
std::string DepthPrelude(bool depthRemap) {
  return std::string("#version 330 core\nconst bool kDepthRemap = ") +
         (depthRemap ? "true" : "false") + ";\n";
}

}  // namespace

// The depthRemap argument changes the text but isn't part of the key's packed value, so programs
// built with different settings can't be told apart by Packed() alone.
std::string FixedFunctionVertexSource(const FixedVertexKey& k, bool depthRemap) {
  // snprintf cuts text that doesn't fit without failing, so a new constant must still leave room
  // here.
  char prelude[768];
  std::snprintf(prelude, sizeof prelude,
                "const int kPreTransformed = %d, kHasDiffuse = %d, kHasSpecular = %d, "
                "kHasNormal = %d;\n"
                "const int kLighting = %d, kLightOn = %d, kSpecularEnable = %d, kNormalize = %d, "
                "kColorVertex = %d;\n"
                "const ivec4 kMaterialSource = ivec4(%d, %d, %d, %d);\n"
                "const int kTexGen = %d, kTexTransform = %d, kFogMode = %d, kRangeFog = %d;\n",
                k.preTransformed, k.hasDiffuse, k.hasSpecular, k.hasNormal, k.lighting,
                k.lightOn, k.specularEnable, k.normalize, k.colorVertex, k.materialSource[0],
                k.materialSource[1], k.materialSource[2], k.materialSource[3], k.texGen,
                k.texTransform, k.fogMode, k.rangeFog);
  // GLSL needs declarations before use: the constants come first, then FinishPosition, then the
  // main function that calls it.
  return DepthPrelude(depthRemap) + prelude + kFinishPosition + kVaryingsOut + kFixedFunctionMain;
}

// After fog: what an additive pass adds (texel x diffuse, fogged towards
// black) to what the target would hold, both in eight bits, summed, saturated.
const char kAddedLight[] = R"(
  vec3 added = texture(uTex1, vTex1.xy).rgb * vTex2.rgb * vTex1.z;
  c.rgb = min(floor(c.rgb * 255.0 + 0.5) + floor(added * 255.0 + 0.5), vec3(255.0)) / 255.0;
)";

std::string FragmentSource(const FragmentKey& k) {
  char prelude[512];
  std::snprintf(prelude, sizeof prelude,
                "#version 330 core\n#define TEX_KIND %d\n"
                "const ivec3 kColorStage = ivec3(%d, %d, %d);\n"
                "const ivec3 kAlphaStage = ivec3(%d, %d, %d);\n"
                "const bool kSpecularAdd = %s, kFogEnable = %s;\n"
                "const int kAlphaFunc = %d;\n",
                k.texKind, k.colorOp, k.colorArg1 & 15, k.colorArg2 & 15, k.alphaOp,
                k.alphaArg1 & 15, k.alphaArg2 & 15, k.specularAdd ? "true" : "false",
                k.fog ? "true" : "false", k.alphaFunc);
  std::string samplers;
  // The sampler's type depends on the texture kind, and kFragment's TEX_KIND branches use the
  // matching name. Kind 0 declares none.
  if (k.texKind == 1) samplers = "uniform sampler2D uTex2D;\n";
  if (k.texKind == 2) samplers = "uniform samplerCube uTexCube;\n";
  if (!k.addedLight) return prelude + samplers + kFragment;
  // Only the added light's programs differ from the plain ones (whose text,
  // and so the driver's cached compilations, stay as they were).
  samplers += "uniform sampler2D uTex1;\nin vec4 vTex1;\nin vec4 vTex2;\n";
  // The added light goes straight after the fog line, so fog doesn't touch it. It changes only
  // rgb, which leaves the alpha test's outcome as it was.
  std::string body = kFragment;
  const std::string fog = "  if (kFogEnable) c.rgb = mix(uFogColour, c.rgb, vFog);\n";
  // The fog string must occur in kFragment character for character; otherwise find returns npos
  // and the text lands in the wrong place. The + 1 skips the newline that opens the raw string.
  body.insert(body.find(fog) + fog.size(), kAddedLight + 1);
  return prelude + samplers + body;
}

// Scans the instructions first, since GLSL needs inputs and outputs declared ahead of main, then
// emits one statement per instruction. Registers become locals and reach the real outputs only at
// the end. On failure error is filled and *glsl is left untouched.
bool TranslateVertexProgram(const gfx::VsProgram& program, bool capture, std::string* glsl,
                            std::string* error, bool depthRemap) {
  // One bit per input register that some instruction reads, so v0 and v3 give 0x9. Only those are
  // declared as attributes.
  uint32_t inputsUsed = 0;
  for (const auto& in : program.instructions)
    for (int i = 0; i < in.sourceCount; ++i)
      if (in.src[i].type == gfx::VsRegisterType::INPUT && in.src[i].index < 16)
        inputsUsed |= 1u << in.src[i].index;

  // Writing either oT1 or oT2 turns on both outputs, because the added-light fragment code reads
  // both. The one not written passes on its initial (0, 0, 0, 1).
  bool writesAddedLight = false;
  for (const auto& in : program.instructions)
    if (in.hasDestination && in.dst.type == gfx::VsRegisterType::TEXCRDOUT &&
        (in.dst.index == 1 || in.dst.index == 2))
      writesAddedLight = true;

  std::string out = DepthPrelude(depthRemap);
  out += kFinishPosition;
  out += kVaryingsOut;
  if (writesAddedLight) out += "out vec4 vTex1;\nout vec4 vTex2;\n";
  // Extra copies under their own names, so capturing doesn't alter the outputs that the fragment
  // shader reads.
  if (capture) out += "out vec4 xPos;\nout vec4 xD0;\nout vec4 xD1;\nout vec4 xT0;\nout float xFog;\n";
  out += kProgramHelpers;
  for (int i = 0; i < 16; ++i) {
    if (!(inputsUsed & (1u << i))) continue;
    char buf[64];
    // The attribute location equals the register number, so whoever sets up the vertex arrays must
    // bind the data for v3 at location 3.
    std::snprintf(buf, sizeof buf, "layout(location = %d) in vec4 v%d;\n", i, i);
    out += buf;
  }
  out += "void main() {\n";
  // GLSL locals start undefined. Zeroing them gives a defined result when a program reads a
  // register, or a component, it hasn't written.
  for (int i = 0; i < 12; ++i) out += "  vec4 r" + std::to_string(i) + " = vec4(0.0);\n";
  out += "  ivec4 a0 = ivec4(0);\n";
  // The defaults matter for programs that leave an output alone: fog 1 keeps the full colour in
  // the fragment's mix, and below oD0 starts white and oD1 black.
  out += "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0);\n  vec4 oFog = vec4(1.0);\n  vec4 oPts = vec4(0.0);\n";
  out += "  vec4 oD0 = vec4(1.0);\n  vec4 oD1 = vec4(0.0);\n";
  for (int i = 0; i < 8; ++i) out += "  vec4 oT" + std::to_string(i) + " = vec4(0.0, 0.0, 0.0, 1.0);\n";

  for (const auto& in : program.instructions) {
    // Without a destination an instruction has no effect on the generated text.
    if (in.opcode == gfx::VsOpcode::NOP || !in.hasDestination) continue;
    std::string expr;
    uint8_t limit = 0xF;
    if (!Expression(in, &expr, &limit, error)) return false;
    // Combines what the program asks for with what the instruction produces: M3x2 with a full mask
    // 0xF ends up as 0x3, so only x and y are written.
    uint8_t mask = in.dst.writeMask & limit;
    // An empty mask would generate "r0. = ", which doesn't compile.
    if (!mask) continue;
    std::string m = Mask(mask);
    // Converting a float beyond the integer range is undefined in GLSL, so finite values outside
    // ±65536 become 65536, which ConstRel then reads as zero. Flooring matters below zero: -0.5
    // selects -1, where a plain conversion would give 0. The braces let every load declare its own
    // f.
    if (in.dst.type == gfx::VsRegisterType::ADDR) {
      // vs.1.1 loads a0 by flooring.
      out += "  { vec4 f = floor(" + expr + "); a0." + m +
             " = ivec4(mix(vec4(65536.0), f, vec4(greaterThanEqual(f, vec4(-65536.0))) * "
             "vec4(lessThanEqual(f, vec4(65536.0)))))." + m + "; }\n";
      continue;
    }
    // The mask selects on both sides, as in "r0.xz = (...).xz". The right side is evaluated in
    // full before the write, so an instruction may read the register it overwrites.
    out += "  " + RegisterName(in.dst.type, in.dst.index, false) + "." + m + " = (" + expr +
           ")." + m + ";\n";
  }
  // Clamping waits until here because a program may write a colour in several steps with different
  // masks.
  out += "  oD0 = Clamp01(oD0);\n  oD1 = Clamp01(oD1);\n  oFog.x = Clamp01(oFog).x;\n";
  out += "  vDiffuse = oD0;\n  vSpecular = oD1;\n  vTex0 = oT0;\n  vFog = oFog.x;\n";
  // Only the fused programs feed the added light; every other program's
  // text stays as it was (and so do the driver's cached compilations).
  if (writesAddedLight) out += "  vTex1 = oT1;\n  vTex2 = oT2;\n";
  // Captured colours and fog are the clamped ones passed to the fragment stage, but xPos is taken
  // before FinishPosition, so it is still in Direct3D's clip space, without flip, pixel offset or
  // depth change.
  if (capture) out += "  xPos = oPos;\n  xD0 = oD0;\n  xD1 = oD1;\n  xT0 = oT0;\n  xFog = oFog.x;\n";
  out += "  gl_Position = FinishPosition(oPos);\n}\n";
  *glsl = std::move(out);
  return true;
}

}  // namespace gl
