/*
 * Converts vs.1.0 and vs.1.1 programs between token words, VsProgram and assembly text, and turns
 * a vertex declaration into stream bindings. One opcode table supplies the source counts, slot
 * costs and names that decoding and formatting work from. The encoders write the fields they are
 * given without checking them, so range and structure rules are enforced only on the way back in.
 * Both decoders build their result in a local and move it to the caller at the end token, which
 * leaves *out as it was after a failure.
 */
#include "gfx/vs_tokens.h"

#include <cstdio>

#include "gfx/d3d8_types.h"

namespace gfx {

namespace {

// Slot counts follow the device's expansion of the macros; exp and log take
// the largest count any vs.1.x device documents.
constexpr VsOpcodeInfo kOpcodes[] = {
    {VsOpcode::NOP, "nop", 0, 0, 1},   {VsOpcode::MOV, "mov", 1, 0, 1},
    {VsOpcode::ADD, "add", 2, 0, 1},   {VsOpcode::SUB, "sub", 2, 0, 1},
    {VsOpcode::MAD, "mad", 3, 0, 1},   {VsOpcode::MUL, "mul", 2, 0, 1},
    {VsOpcode::RCP, "rcp", 1, 0, 1},   {VsOpcode::RSQ, "rsq", 1, 0, 1},
    {VsOpcode::DP3, "dp3", 2, 0, 1},   {VsOpcode::DP4, "dp4", 2, 0, 1},
    {VsOpcode::MIN, "min", 2, 0, 1},   {VsOpcode::MAX, "max", 2, 0, 1},
    {VsOpcode::SLT, "slt", 2, 0, 1},   {VsOpcode::SGE, "sge", 2, 0, 1},
    {VsOpcode::EXP, "exp", 1, 0, 12},  {VsOpcode::LOG, "log", 1, 0, 12},
    {VsOpcode::LIT, "lit", 1, 0, 1},   {VsOpcode::DST, "dst", 2, 0, 1},
    {VsOpcode::FRC, "frc", 1, 0, 3},   {VsOpcode::M4x4, "m4x4", 2, 4, 4},
    {VsOpcode::M4x3, "m4x3", 2, 3, 3}, {VsOpcode::M3x4, "m3x4", 2, 4, 4},
    {VsOpcode::M3x3, "m3x3", 2, 3, 3}, {VsOpcode::M3x2, "m3x2", 2, 2, 2},
    {VsOpcode::EXPP, "expp", 1, 0, 1}, {VsOpcode::LOGP, "logp", 1, 0, 1},
};

// The first conversion in fmt must take a size_t (%zu, %zX) and the second, if there is one, a
// 32-bit unsigned. A format with one conversion leaves b unused. Text beyond 159 characters is cut
// off.
std::string Printf(const char* fmt, size_t a, uint32_t b = 0) {
  char buf[160];
  std::snprintf(buf, sizeof buf, fmt, a, b);
  return buf;
}

// Returns false so that a decoder can report and leave in one statement; a null error drops the
// message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// The three type bits of a token can also hold 7, which matches no case and reaches the final
// return. Temporaries are the only registers that are both readable and writable here; a0 is never
// a source operand, as reading it goes through the relative flag of a constant.
bool ValidIndex(VsRegisterType type, uint32_t index, bool destination) {
  switch (type) {
    case VsRegisterType::TEMP: return index < VS::TEMP_COUNT;
    case VsRegisterType::INPUT: return !destination && index < VS::INPUT_COUNT;
    case VsRegisterType::CONST: return !destination && index < VS::CONST_COUNT;
    case VsRegisterType::ADDR: return destination && index == 0;
    case VsRegisterType::RASTOUT: return destination && index <= VS::RASTOUT_POINT_SIZE;
    case VsRegisterType::ATTROUT: return destination && index < VS::COLOR_COUNT;
    case VsRegisterType::TEXCRDOUT: return destination && index < VS::TEXCOORD_COUNT;
  }
  return false;
}

}  // namespace

const VsOpcodeInfo* FindVsOpcode(VsOpcode opcode) {
  for (auto& info : kOpcodes)
    if (info.opcode == opcode) return &info;
  return nullptr;
}

const VsOpcodeInfo* FindVsOpcode(const std::string& name) {
  for (auto& info : kOpcodes)
    if (name == info.name) return &info;
  return nullptr;
}

// The index is cut to 13 bits and the mask to 4, so an oversized value cannot spill into other
// fields. oPos with a full mask gives 0x80000000 | 4 << 28 | 0xF << 16 = 0xC00F0000.
uint32_t EncodeDestination(const VsDestination& d) {
  return VS::PARAM_BIT | (uint32_t(d.type) << VS::REGTYPE_SHIFT) |
         (uint32_t(d.writeMask & 0xF) << VS::WRITEMASK_SHIFT) | (d.index & VS::REGNUM_MASK);
}

// -c[a0.x + 5] with the identity swizzle gives 0xA1E42005: parameter bit and type 2 make A, the
// negation 1, the swizzle E4, the relative bit 0x2000, and the index 5.
uint32_t EncodeSource(const VsSource& s) {
  return VS::PARAM_BIT | (uint32_t(s.type) << VS::REGTYPE_SHIFT) |
         (s.negate ? VS::SRCMOD_NEG : 0u) | (uint32_t(s.swizzle) << VS::SWIZZLE_SHIFT) |
         (s.relative ? VS::ADDRMODE_RELATIVE : 0u) | (s.index & VS::REGNUM_MASK);
}

std::vector<uint32_t> EncodeVertexProgram(const VsProgram& program) {
  std::vector<uint32_t> tokens{program.version};
  for (auto& in : program.instructions) {
    tokens.push_back(uint32_t(in.opcode));
    if (in.hasDestination) tokens.push_back(EncodeDestination(in.dst));
    // sourceCount must not exceed 3, the size of src.
    for (int i = 0; i < in.sourceCount; ++i) tokens.push_back(EncodeSource(in.src[i]));
  }
  tokens.push_back(VS::END);
  return tokens;
}

// At the top of each pass i is at an instruction, comment or end token, never at a parameter.
// Whatever follows the end token is not read.
bool DecodeVertexProgram(const uint32_t* tokens, size_t count, VsProgram* out,
                         std::string* error) {
  if (!tokens || count == 0) return Fail(error, "empty token stream");
  if (tokens[0] != VS::VERSION_1_0 && tokens[0] != VS::VERSION_1_1)
    return Fail(error, Printf("token 0: 0x%08zX is not a vs.1.0 or vs.1.1 version token",
                              size_t(tokens[0])));
  VsProgram program;
  program.version = tokens[0];
  uint32_t slots = 0;
  size_t i = 1;
  while (true) {
    if (i >= count) return Fail(error, "no end token");
    const uint32_t t = tokens[i];
    if (t == VS::END) break;
    // Has to come before the table lookup, which has no entry for comments and would refuse them.
    if ((t & VS::OPCODE_MASK) == VS::COMMENT && !(t & VS::PARAM_BIT)) {
      size_t length = (t & VS::COMMENT_SIZE_MASK) >> VS::COMMENT_SIZE_SHIFT;
      // count - i includes this token, so length must be strictly smaller. With 3 tokens left, a
      // length of 2 passes and moves i to count, where the next pass reports the missing end
      // token; a length of 3 fails here.
      if (length >= count - i) return Fail(error, Printf("token %zu: comment runs past the end", i));
      i += 1 + length;
      continue;
    }
    const VsOpcodeInfo* info = FindVsOpcode(VsOpcode(t & VS::OPCODE_MASK));
    if ((t & ~VS::OPCODE_MASK) != 0 || !info)
      return Fail(error, Printf("token %zu: 0x%08X is not a vertex-shader instruction", i, t));
    // Macros are charged at their expanded cost: 32 m4x4 use exactly 128 slots, and even one nop
    // more is refused.
    slots += info->slots;
    if (slots > VS::MAX_SLOTS)
      return Fail(error, Printf("token %zu: more than %u instruction slots", i, VS::MAX_SLOTS));
    VsInstruction in;
    in.opcode = info->opcode;
    in.hasDestination = info->opcode != VsOpcode::NOP;
    in.sourceCount = info->sources;
    const size_t params = (in.hasDestination ? 1 : 0) + size_t(info->sources);
    // Checked once for all parameters, so the reads through p below need no bounds test. mad has 4
    // parameters and needs 5 tokens left, counting its own.
    if (params >= count - i) return Fail(error, Printf("token %zu: instruction runs past the end", i));
    size_t p = i + 1;
    if (in.hasDestination) {
      const uint32_t d = tokens[p];
      in.dst.type = VsRegisterType((d & VS::REGTYPE_MASK) >> VS::REGTYPE_SHIFT);
      in.dst.index = d & VS::REGNUM_MASK;
      in.dst.writeMask = uint8_t((d & VS::WRITEMASK_MASK) >> VS::WRITEMASK_SHIFT);
      // Result modifiers, shifts and the relative bit are left out of known, so a destination that
      // carries them is refused.
      const uint32_t known = VS::PARAM_BIT | VS::REGTYPE_MASK | VS::WRITEMASK_MASK | VS::REGNUM_MASK;
      if (!(d & VS::PARAM_BIT) || (d & ~known) || in.dst.writeMask == 0 ||
          !ValidIndex(in.dst.type, in.dst.index, true) ||
          (in.dst.type == VsRegisterType::ADDR && in.opcode != VsOpcode::MOV))
        return Fail(error, Printf("token %zu: 0x%08X is not a valid destination", p, d));
      ++p;
    }
    for (int s = 0; s < info->sources; ++s, ++p) {
      const uint32_t v = tokens[p];
      VsSource& src = in.src[s];
      src.type = VsRegisterType((v & VS::REGTYPE_MASK) >> VS::REGTYPE_SHIFT);
      src.index = v & VS::REGNUM_MASK;
      src.swizzle = uint8_t((v & VS::SWIZZLE_MASK) >> VS::SWIZZLE_SHIFT);
      src.relative = (v & VS::ADDRMODE_RELATIVE) != 0;
      // The whole modifier field counts as known; the comparison with 0 and SRCMOD_NEG is what
      // turns down the other modifiers.
      const uint32_t mod = v & VS::SRCMOD_MASK;
      src.negate = mod == VS::SRCMOD_NEG;
      const uint32_t known = VS::PARAM_BIT | VS::REGTYPE_MASK | VS::SRCMOD_MASK |
                             VS::SWIZZLE_MASK | VS::ADDRMODE_RELATIVE | VS::REGNUM_MASK;
      if (!(v & VS::PARAM_BIT) || (v & ~known) || (mod != 0 && mod != VS::SRCMOD_NEG) ||
          !ValidIndex(src.type, src.index, false) ||
          (src.relative && src.type != VsRegisterType::CONST))
        return Fail(error, Printf("token %zu: 0x%08X is not a valid source", p, v));
    }
    // A directly addressed matrix must fit the constant file: m4x4 may start at c92 (92 + 4 = 96)
    // but not at c93. With relative addressing the first row depends on a0.x at run time, so only
    // the register type is checked.
    if (info->matrixRows &&
        (in.src[1].type != VsRegisterType::CONST ||
         (!in.src[1].relative && in.src[1].index + info->matrixRows > VS::CONST_COUNT)))
      return Fail(error, Printf("token %zu: matrix rows must be constant registers", i + 2));
    program.instructions.push_back(in);
    i = p;
  }
  // A null out makes the call a pure validity check.
  if (out) *out = std::move(program);
  return true;
}

bool DecodeVertexProgram(const std::vector<uint32_t>& tokens, VsProgram* out,
                         std::string* error) {
  return DecodeVertexProgram(tokens.data(), tokens.size(), out, error);
}

namespace {

std::string RegisterName(VsRegisterType type, uint32_t index, bool relative) {
  switch (type) {
    case VsRegisterType::TEMP: return "r" + std::to_string(index);
    case VsRegisterType::INPUT: return "v" + std::to_string(index);
    case VsRegisterType::CONST:
      if (relative) return index ? "c[a0.x + " + std::to_string(index) + "]" : "c[a0.x]";
      return "c" + std::to_string(index);
    case VsRegisterType::ADDR: return "a0";
    case VsRegisterType::RASTOUT:
      return index == VS::RASTOUT_POSITION ? "oPos" : index == VS::RASTOUT_FOG ? "oFog" : "oPts";
    case VsRegisterType::ATTROUT: return "oD" + std::to_string(index);
    case VsRegisterType::TEXCRDOUT: return "oT" + std::to_string(index);
  }
  return "?";
}

}  // namespace

std::string FormatVsInstruction(const VsInstruction& in) {
  static const char kLetters[] = "xyzw";
  const VsOpcodeInfo* info = FindVsOpcode(in.opcode);
  std::string text = info ? info->name : "?";
  if (in.hasDestination) {
    text += " " + RegisterName(in.dst.type, in.dst.index, false);
    // Letters come out in x, y, z, w order, so mask 0x9 prints as .xw.
    if (in.dst.writeMask != VS::WRITEMASK_ALL) {
      text += '.';
      for (int c = 0; c < 4; ++c)
        if (in.dst.writeMask & (1 << c)) text += kLetters[c];
    }
  }
  for (int s = 0; s < in.sourceCount; ++s) {
    const VsSource& src = in.src[s];
    text += ", ";
    if (src.negate) text += '-';
    text += RegisterName(src.type, src.index, src.relative);
    // Swizzle 0x54 selects x, y, y, y and prints as .xy; 0x00 prints as .x, since the loop keeps
    // at least one letter.
    if (src.swizzle != VS::SWIZZLE_IDENTITY) {
      // The assembler repeats the last letter given, so trailing repeats can go.
      int length = 4;
      while (length > 1 && src.Component(length - 1) == src.Component(length - 2)) --length;
      text += '.';
      for (int c = 0; c < length; ++c) text += kLetters[src.Component(c)];
    }
  }
  return text;
}

std::string DisassembleVertexProgram(const VsProgram& program) {
  std::string text = program.version == VS::VERSION_1_0 ? "vs.1.0\n" : "vs.1.1\n";
  for (auto& in : program.instructions) text += FormatVsInstruction(in) + "\n";
  return text;
}

// DecodeVertexDeclaration relies on the 0 to refuse a type, and on the other sizes to advance its
// offset.
uint32_t VsInputTypeSize(uint32_t type) {
  switch (type) {
    case VSD::FLOAT1: return 4;
    case VSD::FLOAT2: return 8;
    case VSD::FLOAT3: return 12;
    case VSD::FLOAT4: return 16;
    case VSD::D3DCOLOR: return 4;
    default: return 0;
  }
}

// Elements are packed in token order: FLOAT3, D3DCOLOR and FLOAT2 after one stream selector land
// at offsets 0, 12 and 16. maxTokens is only a ceiling, as reading stops at the end token.
bool DecodeVertexDeclaration(const uint32_t* tokens, size_t maxTokens,
                             std::vector<VsInputBinding>* out, std::string* error) {
  if (!tokens) return Fail(error, "no declaration");
  std::vector<VsInputBinding> bindings;
  bool haveStream = false;
  uint32_t stream = 0, offset = 0;
  for (size_t i = 0; i < maxTokens; ++i) {
    const uint32_t t = tokens[i];
    if (t == VSD::End()) {
      if (out) *out = std::move(bindings);
      return true;
    }
    const uint32_t kind = t >> 29;
    // The top three bits give the token kind; a set bit outside the kind's own fields makes the
    // token unsupported. Each selector restarts the offset at 0, even when it names the current
    // stream again.
    if (kind == 1 && (t & ~0x2000000Fu) == 0) {  // stream selector
      haveStream = true;
      stream = t & 0xF;
      offset = 0;
    } else if (kind == 2 && (t & ~0x400F001Fu) == 0) {  // register from the stream
      const uint32_t type = (t >> 16) & 0xF, reg = t & 0x1F;
      // Five register bits reach 31, past the last input register, hence the range test. A binding
      // before the first stream selector has no stream to read from and fails too.
      if (!haveStream || reg >= VS::INPUT_COUNT || VsInputTypeSize(type) == 0)
        return Fail(error, Printf("token %zu: 0x%08X is not a valid register binding", i, t));
      bindings.push_back({stream, offset, reg, type});
      offset += VsInputTypeSize(type);
    } else {
      return Fail(error, Printf("token %zu: 0x%08X is not a supported declaration token", i, t));
    }
  }
  return Fail(error, "no end token in the declaration");
}

}  // namespace gfx
