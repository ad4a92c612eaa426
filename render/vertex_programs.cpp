/*
 * Pairs vertex program texts with their input declarations and names, and turns them into device
 * handles. EntryOf is the table behind the text, declaration and name lookups; VertexProgramHandle
 * maps the same ids to the fields of VertexPrograms. CreateVertexPrograms walks the ids, assembles
 * each text and stores the handle the device returns. A pass later binds a handle and loads
 * constants, so texts, declarations and constant loads must agree on register numbers.
 */
#include "render/vertex_programs.h"

#include <iterator>
#include <span>
#include <vector>

#include "gfx/device.h"
#include "gfx/vs_assembler.h"

namespace render {

namespace {

// The lit bodies are shared with the fused programs below, which add the
// caustic pass's outputs after them.
#define MAREVIA_STATIC_LIT_BODY         \
  "dp4 r9.z, v0, c10\n"                 \
  "m4x4 oPos, v0, c4\n"                 \
  "dp3 r1.x, v3, c20\n"                 \
  "mul r0, r1.x, c21\n"                 \
  "add oD0, r0, c22\n"                  \
  "mov oT0.xy, v6\n"                    \
  "mad oFog.x, r9.z, c36.y, c36.x\n"
// The dot product is not clamped, so a normal facing away from the light falls below the ambient
// colour, unlike in the programs that use lit. Fog is linear in view depth: with c36 = (1.2,
// 0.02), z = -10 gives 1, z = -35 gives 0.5 and z = -60 gives 0.
constexpr char kStaticLit[] = "vs.1.1\n" MAREVIA_STATIC_LIT_BODY;

// Texture coordinates are projected from view-space x and z, not read from v6. With c24 = (0.05,
// 0.05, 0, 0.1), the value of CausticVectorAt(0), a vertex at x = 10, z = -20 gets u = 0.5 and v =
// -1 + 0.1 = -0.9.
constexpr char kStaticCaustic[] =
    "vs.1.0\n"
    "dp4 r9.x, v0, c8\n"
    "dp4 r9.z, v0, c10\n"
    "m4x4 oPos, v0, c4\n"
    "dp3 r1.x, v3, c20\n"
    "lit r1.y, r1.x\n"
    "mul r0, r1.y, c21\n"
    "add oD0, r0, c22\n"
    "mad oT0.xy, c24.x, r9.xz, c24.zw\n"
    "mad oFog.x, r9.z, c36.y, c36.x\n";

// Blends three frames by the weights c24.xyz. A FLOAT3 input arrives with w = 1, so the weights
// must sum to 1 or the blended position's w is wrong for c4-c7. The blended normal is not
// renormalised, so frames whose normals differ light a little darker. Texture coordinates come
// from the first frame only.
constexpr char kMorphLit[] =
    "vs.1.1\n"
    "mul r0, v0, c24.x\n"
    "mad r0, v1, c24.y, r0\n"
    "mad r3, v2, c24.z, r0\n"
    "m4x4 oPos, r3, c4\n"
    "dp4 r9.z, r3, c10\n"
    "mul r0, v3, c24.x\n"
    "mad r0, v4, c24.y, r0\n"
    "mad r3, v5, c24.z, r0\n"
    "dp3 r1.x, r3, c20\n"
    "lit r1.y, r1.x\n"
    "mul r0, r1.y, c21\n"
    "add oD0, r0, c22\n"
    "mov oT0.xy, v6\n"
    "mad oFog.x, r9.z, c36.y, c36.x\n";

// The fused program continues from this body: it needs r0 still holding the diffuse colour without
// ambient, and r9.z the view depth. The normal overwrites the blended position in r3, which is why
// the fused text blends the position again, into r4, after it has saved r0 to oT2.
#define MAREVIA_KEYFRAME_LIT_BODY       \
  "mul r0, v0, c24.x\n"                 \
  "mad r3, v1, c24.y, r0\n"             \
  "m4x4 oPos, r3, c4\n"                 \
  "dp4 r9.z, r3, c10\n"                 \
  "mul r0, v3, c24.x\n"                 \
  "mad r3, v4, c24.y, r0\n"             \
  "dp3 r1.x, r3, c20\n"                 \
  "lit r1.y, r1.x\n"                    \
  "mul r0, r1.y, c21\n"                 \
  "add oD0, r0, c22\n"                  \
  "mov oT0.xy, v6\n"                    \
  "mad oFog.x, r9.z, c36.y, c36.x\n"
constexpr char kKeyframeLit[] = "vs.1.1\n" MAREVIA_KEYFRAME_LIT_BODY;

// c24 holds the blend weights here, so the projection scale comes from c25.y, with no drift.
// kKeyframeLitCaustic takes its colour before ambient is added, so the two agree only while this
// pass runs with c22 at zero.
constexpr char kKeyframeCaustic[] =
    "vs.1.0\n"
    "mul r0, v0, c24.x\n"
    "mad r3, v1, c24.y, r0\n"
    "m4x4 oPos, r3, c4\n"
    "dp4 r9.x, r3, c8\n"
    "dp4 r9.z, r3, c10\n"
    "mul r0, v3, c24.x\n"
    "mad r3, v4, c24.y, r0\n"
    "dp3 r1.x, r3, c20\n"
    "lit r1.y, r1.x\n"
    "mul r0, r1.y, c21\n"
    "add oD0, r0, c22\n"
    "mul oT0.xy, c25.y, r9.xz\n"
    "mad oFog.x, r9.z, c36.y, c36.x\n";

// kStaticLit, then kStaticCaustic's coordinates, fog and diffuse colour for
// the added light.
constexpr char kStaticLitCaustic[] =
    "vs.1.1\n" MAREVIA_STATIC_LIT_BODY
    "dp4 r9.x, v0, c8\n"
    "lit r1.y, r1.x\n"
    "mul r0, r1.y, c21\n"
    "add r0, r0, c22\n"
    "max r0, r0, c37.z\n"
    "min oT2, r0, c37.w\n"
    "mad oT1.xy, c24.x, r9.xz, c24.zw\n"
    "mad r2.x, r9.z, c37.y, c37.x\n"
    "max r2.x, r2.x, c37.z\n"
    "min oT1.z, r2.x, c37.w\n";

// kKeyframeLit (whose r0 is the unlit-ambient diffuse colour the shark
// caustic pass uses), then that pass's coordinates and fog for the added light.
constexpr char kKeyframeLitCaustic[] =
    "vs.1.1\n" MAREVIA_KEYFRAME_LIT_BODY
    "max r0, r0, c37.z\n"
    "min oT2, r0, c37.w\n"
    "mul r0, v0, c24.x\n"
    "mad r4, v1, c24.y, r0\n"
    "dp4 r9.x, r4, c8\n"
    "mul oT1.xy, c25.y, r9.xz\n"
    "mad r2.x, r9.z, c37.y, c37.x\n"
    "max r2.x, r2.x, c37.z\n"
    "min oT1.z, r2.x, c37.w\n";

#undef MAREVIA_STATIC_LIT_BODY
#undef MAREVIA_KEYFRAME_LIT_BODY

// Turns the corner offset by the camera rotation and then adds the world centre, so c4-c7 must map
// from world space. c25.y becomes the position's w and must be 1. The colour is c21 alone, without
// lighting.
constexpr char kBillboard[] =
    "vs.1.0\n"
    "m3x3 r0, v0, c16\n"
    "add r0, r0, v1\n"
    "mov r0.w, c25.y\n"
    "m4x4 oPos, r0, c4\n"
    "mov oD0, c21\n"
    "mov oT0.xy, v7\n";

// Shears the quad sideways before turning it to the camera. The shift is proportional to v0.y, so
// corners at height 0 stay put; c24.z must be 0 or y and z stretch too. The phase p is c24.x plus
// the centre's squared distance from the origin times c24.w, equal for corners sharing a centre.
// Two parabola arcs stand in for a sine: were c25 (-0.5, 0, 2, -1), p = 0, 0.5, 1, 1.5 would give
// -0.25, -0.5, -0.25, 0, then scaled by c24.y. c25.w must be -1, as its negative is the position's
// w.
constexpr char kSwayBillboard[] =
    "vs.1.0\n"
    "dp3 r4.x, v1, v1\n"
    "mul r4.x, r4.x, c24.w\n"
    "mov r2, c24\n"
    "add r2.xy, r2.xx, r4.xx\n"
    "mul r2.y, r2.y, -c25.x\n"
    "frc r2.xy, r2.xy\n"
    "add r2.xy, r2.xy, c25.xx\n"
    "mul r2.x, r2.x, r2.x\n"
    "slt r3, r2.yyyy, c25.yyyy\n"
    "mul r3.y, r3.y, c25.x\n"
    "mad r3.x, r3.x, c25.z, c25.w\n"
    "mad r2.x, r2.x, r3.x, r3.y\n"
    "mul r2.x, r2.x, c24.y\n"
    "mad r1.xyz, r2.xzz, v0.y, v0.xyz\n"
    "m3x3 r0, r1, c16\n"
    "add r0, r0, v1\n"
    "mov r0.w, -c25.w\n"
    "m4x4 oPos, r0, c4\n"
    "mov oD0, c21\n"
    "mov oT0.xy, v7\n";

struct Entry {
  const char* name;
  std::string_view text;
  std::span<const uint32_t> declaration;
};

// The declaration must feed every v register the text reads. An id outside the enum yields empty
// text and a null declaration.
Entry EntryOf(VertexProgramId id) {
  switch (id) {
    case VertexProgramId::StaticLit:
      return {"StaticLitProgram", kStaticLit, OneStreamDeclaration};
    case VertexProgramId::StaticCaustic:
      return {"StaticCausticProgram", kStaticCaustic, OneStreamDeclaration};
    case VertexProgramId::MorphLit:
      return {"MorphLitProgram", kMorphLit, ThreeStreamDeclaration};
    case VertexProgramId::KeyframeLit:
      return {"KeyframeLitProgram", kKeyframeLit, TwoStreamDeclaration};
    case VertexProgramId::KeyframeCaustic:
      return {"KeyframeCausticProgram", kKeyframeCaustic, TwoStreamDeclaration};
    case VertexProgramId::Billboard:
      return {"BillboardProgram", kBillboard, BillboardDeclaration};
    case VertexProgramId::SwayBillboard:
      return {"SwayBillboardProgram", kSwayBillboard, BillboardDeclaration};
    case VertexProgramId::StaticLitCaustic:
      return {"StaticLitCausticProgram", kStaticLitCaustic, OneStreamDeclaration};
    case VertexProgramId::KeyframeLitCaustic:
      return {"KeyframeLitCausticProgram", kKeyframeLitCaustic, TwoStreamDeclaration};
  }
  return {"", {}, {}};
}

}  // namespace

std::string_view VertexProgramText(VertexProgramId id) { return EntryOf(id).text; }
const uint32_t* VertexProgramDeclaration(VertexProgramId id) {
  return EntryOf(id).declaration.data();
}
const char* VertexProgramName(VertexProgramId id) { return EntryOf(id).name; }

// An id without a case aliases StaticLitProgram, so a new enumerator needs its case here before
// anything writes through the result.
uint32_t& VertexProgramHandle(VertexPrograms& p, VertexProgramId id) {
  switch (id) {
    case VertexProgramId::StaticLit: return p.StaticLitProgram;
    case VertexProgramId::StaticCaustic: return p.StaticCausticProgram;
    case VertexProgramId::MorphLit: return p.MorphLitProgram;
    case VertexProgramId::KeyframeLit: return p.KeyframeLitProgram;
    case VertexProgramId::KeyframeCaustic: return p.KeyframeCausticProgram;
    case VertexProgramId::Billboard: return p.BillboardProgram;
    case VertexProgramId::SwayBillboard: return p.SwayBillboardProgram;
    case VertexProgramId::StaticLitCaustic: return p.StaticLitCausticProgram;
    case VertexProgramId::KeyframeLitCaustic: return p.KeyframeLitCausticProgram;
  }
  return p.StaticLitProgram;
}

uint32_t VertexProgramHandle(const VertexPrograms& p, VertexProgramId id) {
  return VertexProgramHandle(const_cast<VertexPrograms&>(p), id);
}

HRESULT CreateVertexPrograms(gfx::Device* device, VertexPrograms* programs) {
  if (!programs) return E_INVALIDARG;
  HRESULT result = S_OK;
  std::vector<VertexProgramId> ids(std::begin(kVertexProgramCreationOrder),
                                   std::end(kVertexProgramCreationOrder));
  // Cleared up front because the loop below skips these ids on a device without added light, and 0
  // is what marks them absent.
  for (VertexProgramId id : kAddedLightPrograms) VertexProgramHandle(*programs, id) = 0;
  if (device && device->SupportsAddedLight())
    ids.insert(ids.end(), std::begin(kAddedLightPrograms), std::end(kAddedLightPrograms));
  for (VertexProgramId id : ids) {
    uint32_t& handle = VertexProgramHandle(*programs, id);
    // Any earlier handle is overwritten, not deleted on the device.
    handle = 0;
    const std::string_view text = VertexProgramText(id);
    std::vector<uint32_t> code;  // the compiled-code buffer, released in every case
    HRESULT hr = gfx::AssembleVertexShader(text.data(), text.size(), &code);
    if (SUCCEEDED(hr)) {
      const std::span<const uint32_t> declaration = EntryOf(id).declaration;
      hr = device ? device->CreateVertexShaderSized(declaration.data(), declaration.size(),
                                                    code.data(), code.size(), &handle, 0)
                  : E_FAIL;
      if (FAILED(hr)) handle = 0;
    }
    // The loop carries on after a failure, and a later success does not clear the result: if only
    // MorphLit fails, its code is returned and the other handles are usable.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

void BindProgram(gfx::Device* device, uint32_t handle) {
  if (device) device->SetVertexShader(handle);
}

void SetConstant(gfx::Device* device, uint32_t reg, const core::Vec4& value) {
  const float data[4] = {value.x, value.y, value.z, value.w};
  if (device) device->SetVertexShaderConstant(reg, data, 1);
}

// The programs multiply a row vector by M with one dp4 per component, so each register must hold a
// column; that lets dp4 with c10 yield view depth alone.
void SetMatrixConstant(gfx::Device* device, uint32_t reg, const core::Matrix& m) {
  const core::Matrix transposed = core::Transpose(m);
  if (device) device->SetVertexShaderConstant(reg, &transposed.m[0][0], 4);
}

}  // namespace render
