// The Direct3D 8 vertex-shader token stream (versions 1.0 and 1.1): the
// encoding our assembler writes, the Windows back-end hands to d3d8.dll and
// the OpenGL back-end translates. Also the decoded form of a program, which
// the interpreter runs and the GLSL translator walks, and the decoded form of
// a vertex declaration.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx {

// Tokens.
namespace VS {
constexpr uint32_t Version(uint32_t major, uint32_t minor) {
  return 0xFFFE0000u | (major << 8) | minor;
}
constexpr uint32_t VERSION_1_0 = Version(1, 0);  // 0xFFFE0100
constexpr uint32_t VERSION_1_1 = Version(1, 1);  // 0xFFFE0101
constexpr uint32_t END = 0x0000FFFFu;
constexpr uint32_t COMMENT = 0xFFFEu;  // low word; length in bits 16-30
constexpr uint32_t COMMENT_SIZE_SHIFT = 16, COMMENT_SIZE_MASK = 0x7FFF0000u;
constexpr uint32_t OPCODE_MASK = 0x0000FFFFu;

constexpr uint32_t PARAM_BIT = 0x80000000u;  // set on every parameter token
constexpr uint32_t REGNUM_MASK = 0x00001FFFu;
constexpr uint32_t ADDRMODE_RELATIVE = 1u << 13;  // source: c[a0.x + n]
constexpr uint32_t WRITEMASK_SHIFT = 16, WRITEMASK_MASK = 0x000F0000u;
constexpr uint32_t WRITEMASK_ALL = 0xFu;
constexpr uint32_t DSTMOD_MASK = 0x00F00000u, DSTSHIFT_MASK = 0x0F000000u;
constexpr uint32_t SWIZZLE_SHIFT = 16, SWIZZLE_MASK = 0x00FF0000u;
constexpr uint32_t SWIZZLE_IDENTITY = 0xE4u;  // x y z w
constexpr uint32_t SRCMOD_MASK = 0x0F000000u;
constexpr uint32_t SRCMOD_NEG = 1u << 24;
constexpr uint32_t REGTYPE_SHIFT = 28, REGTYPE_MASK = 0x70000000u;

// Register indices of the RASTOUT type.
constexpr uint32_t RASTOUT_POSITION = 0, RASTOUT_FOG = 1, RASTOUT_POINT_SIZE = 2;

// Register file sizes of vs.1.0 / vs.1.1.
constexpr uint32_t INPUT_COUNT = 16, TEMP_COUNT = 12, CONST_COUNT = 96, TEXCOORD_COUNT = 8,
                   COLOR_COUNT = 2;
// Instruction slots of a vs.1.x program.
constexpr uint32_t MAX_SLOTS = 128;
}  // namespace VS

enum class VsOpcode : uint16_t {
  NOP = 0, MOV = 1, ADD = 2, SUB = 3, MAD = 4, MUL = 5, RCP = 6, RSQ = 7, DP3 = 8, DP4 = 9,
  MIN = 10, MAX = 11, SLT = 12, SGE = 13, EXP = 14, LOG = 15, LIT = 16, DST = 17, LRP = 18,
  FRC = 19, M4x4 = 20, M4x3 = 21, M3x4 = 22, M3x3 = 23, M3x2 = 24, EXPP = 78, LOGP = 79,
};

enum class VsRegisterType : uint8_t {
  TEMP = 0, INPUT = 1, CONST = 2, ADDR = 3, RASTOUT = 4, ATTROUT = 5, TEXCRDOUT = 6,
};

// What one vertex-shader instruction looks like: its name in the assembly
// text, how many sources it takes, and for the matrix macros how many
// consecutive registers its second source spans. Null for opcodes that a
// vs.1.x program cannot use (lrp is a pixel-shader instruction).
struct VsOpcodeInfo {
  VsOpcode opcode;
  const char* name;
  int sources;
  int matrixRows;  // 0 unless m4x4 ... m3x2
  int slots;       // instruction slots it takes on the device
};
const VsOpcodeInfo* FindVsOpcode(VsOpcode opcode);
const VsOpcodeInfo* FindVsOpcode(const std::string& lowerCaseName);

struct VsDestination {
  VsRegisterType type = VsRegisterType::TEMP;
  uint32_t index = 0;
  uint8_t writeMask = VS::WRITEMASK_ALL;  // bit 0 = x ... bit 3 = w
};

struct VsSource {
  VsRegisterType type = VsRegisterType::TEMP;
  uint32_t index = 0;
  uint8_t swizzle = VS::SWIZZLE_IDENTITY;  // 2 bits per component, x in the low bits
  bool negate = false;
  bool relative = false;  // c[a0.x + index]
  int Component(int i) const { return (swizzle >> (2 * i)) & 3; }
};

struct VsInstruction {
  VsOpcode opcode = VsOpcode::NOP;
  bool hasDestination = false;  // false only for nop
  VsDestination dst;
  int sourceCount = 0;
  std::array<VsSource, 3> src{};
};

struct VsProgram {
  uint32_t version = VS::VERSION_1_1;
  std::vector<VsInstruction> instructions;
};

uint32_t EncodeDestination(const VsDestination& d);
uint32_t EncodeSource(const VsSource& s);
// The whole token stream: version, instructions, end token.
std::vector<uint32_t> EncodeVertexProgram(const VsProgram& program);

// Reads a token stream back; checks its structure (version, known opcodes,
// parameter tokens, register types and numbers, end token) and fails with a
// message naming the token index otherwise. Comment tokens are skipped.
bool DecodeVertexProgram(const uint32_t* tokens, size_t count, VsProgram* out,
                         std::string* error = nullptr);
bool DecodeVertexProgram(const std::vector<uint32_t>& tokens, VsProgram* out,
                         std::string* error = nullptr);

// Assembly text of a decoded program in canonical form (lower-case opcodes,
// shortest swizzles, masks omitted when full), each line followed by '\n';
// reassembling it gives the same tokens.
std::string DisassembleVertexProgram(const VsProgram& program);
std::string FormatVsInstruction(const VsInstruction& instruction);

// Vertex declarations: which stream feeds which input register, and how.
struct VsInputBinding {
  uint32_t stream = 0;
  uint32_t offset = 0;  // bytes into the stream's vertex
  uint32_t reg = 0;     // v0 ... v15
  uint32_t type = 0;    // VSD::FLOAT1 ... VSD::D3DCOLOR
};
// Reads stream and register tokens up to the end token; false for anything
// else (or no end within maxTokens).
bool DecodeVertexDeclaration(const uint32_t* tokens, size_t maxTokens,
                             std::vector<VsInputBinding>* out, std::string* error = nullptr);
// Bytes one element of the type takes; 0 for an unknown type.
uint32_t VsInputTypeSize(uint32_t type);

}  // namespace gfx
