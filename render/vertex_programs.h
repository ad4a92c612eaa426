// The seven vertex programs of the scene (and two that fuse a lit pass with
// its caustic pass, for devices that add a second light term), their input declarations and the
// helpers that bind programs and load constant registers. The texts are
// assembled by our assembler and handed to the device as Direct3D 8
// tokens; the OpenGL back-end translates the same tokens.
//
// Constant registers: c4-c7 world-view-projection, c8-c11 world-view,
// c16-c19 camera rotation, c20 light direction, c21 light / quad colour,
// c22 ambient colour, c24 pass vector, c25 auxiliary vector, c36 fog vector,
// c37 (a, k, 0, 1): the caustic fog vector of the fused programs.
#pragma once
#include <cstdint>
#include <string_view>

#include "core/hresult.h"
#include "core/math.h"
#include "gfx/d3d8_types.h"

namespace gfx {
class Device;
}

namespace render {

// Handles, 0 until creation succeeds.
struct VertexPrograms {
  uint32_t StaticLitProgram = 0;
  uint32_t StaticCausticProgram = 0;
  uint32_t MorphLitProgram = 0;
  uint32_t KeyframeLitProgram = 0;
  uint32_t KeyframeCausticProgram = 0;
  uint32_t BillboardProgram = 0;
  uint32_t SwayBillboardProgram = 0;
  uint32_t StaticLitCausticProgram = 0;
  uint32_t KeyframeLitCausticProgram = 0;
};

// In creation order.
enum class VertexProgramId {
  StaticLit,
  StaticCaustic,
  MorphLit,
  Billboard,
  SwayBillboard,
  KeyframeLit,
  KeyframeCaustic,
  StaticLitCaustic,
  KeyframeLitCaustic,
};
constexpr VertexProgramId kVertexProgramCreationOrder[] = {
    VertexProgramId::StaticLit,     VertexProgramId::StaticCaustic,
    VertexProgramId::MorphLit,      VertexProgramId::Billboard,
    VertexProgramId::SwayBillboard, VertexProgramId::KeyframeLit,
    VertexProgramId::KeyframeCaustic,
};
// A lit pass and its caustic pass in one: the lit outputs, and for the added
// light the caustic coordinates in oT1.xy, its fog factor in oT1.z and its
// diffuse colour in oT2, each clamped as the caustic pass's are. Created
// after the seven, only on a device that SupportsAddedLight.
constexpr VertexProgramId kAddedLightPrograms[] = {VertexProgramId::StaticLitCaustic,
                                                   VertexProgramId::KeyframeLitCaustic};
constexpr uint32_t kCausticFogRegister = 37;

// Stream 0: v0 position, v3 normal, v6 texture coordinates.
inline constexpr uint32_t OneStreamDeclaration[] = {
    gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT3), gfx::VSD::Reg(3, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(6, gfx::VSD::FLOAT2), gfx::VSD::End()};
// Stream k of three vertex frames: v(k), v(3 + k), v(6 + k).
inline constexpr uint32_t ThreeStreamDeclaration[] = {
    gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT3), gfx::VSD::Reg(3, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(6, gfx::VSD::FLOAT2), gfx::VSD::Stream(1), gfx::VSD::Reg(1, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(4, gfx::VSD::FLOAT3), gfx::VSD::Reg(7, gfx::VSD::FLOAT2), gfx::VSD::Stream(2),
    gfx::VSD::Reg(2, gfx::VSD::FLOAT3), gfx::VSD::Reg(5, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(8, gfx::VSD::FLOAT2), gfx::VSD::End()};
// Key poses k and k + 1 in streams 0 and 1.
inline constexpr uint32_t TwoStreamDeclaration[] = {
    gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT3), gfx::VSD::Reg(3, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(6, gfx::VSD::FLOAT2), gfx::VSD::Stream(1), gfx::VSD::Reg(1, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(4, gfx::VSD::FLOAT3), gfx::VSD::Reg(7, gfx::VSD::FLOAT2), gfx::VSD::End()};
// Corner offset in the position slot, world centre in the normal slot.
inline constexpr uint32_t BillboardDeclaration[] = {
    gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT3), gfx::VSD::Reg(1, gfx::VSD::FLOAT3),
    gfx::VSD::Reg(7, gfx::VSD::FLOAT2), gfx::VSD::End()};

// The program text: its lines, each followed by '\n'.
std::string_view VertexProgramText(VertexProgramId id);
// Its declaration, ending with the end token.
const uint32_t* VertexProgramDeclaration(VertexProgramId id);
const char* VertexProgramName(VertexProgramId id);  // "StaticLitProgram" ...
uint32_t& VertexProgramHandle(VertexPrograms& programs, VertexProgramId id);
uint32_t VertexProgramHandle(const VertexPrograms& programs, VertexProgramId id);

// Assembles and creates every program on the device in creation
// order. A program that fails keeps handle 0; the result is the last failure
// (S_OK when all were created), which callers need not examine.
// The fused programs follow on a device that SupportsAddedLight.
HRESULT CreateVertexPrograms(gfx::Device* device, VertexPrograms* programs);

// On the given device (nothing when it is null).
void BindProgram(gfx::Device* device, uint32_t handle);
void SetConstant(gfx::Device* device, uint32_t reg, const core::Vec4& value);
// Loads M transposed into reg ... reg + 3: one column of M per register.
void SetMatrixConstant(gfx::Device* device, uint32_t reg, const core::Matrix& m);

}  // namespace render
