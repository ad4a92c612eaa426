/*
 * Runs Direct3D 8 vertex programs on the CPU, one vertex at a time. LoadVertexInputs turns raw
 * stream bytes into input registers, and RunVertexProgram decodes a token list if needed and hands
 * the program to a Machine. For each instruction the Machine reads its swizzled sources, lets
 * Evaluate compute a full vector and writes the masked components. Temporaries, the address
 * register and the outputs live in that Machine, so nothing carries over from one vertex to the
 * next. Colours and fog are clamped only once the last instruction has run.
 */
#include "tests/support/vs_interpreter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "gfx/d3d8_types.h"

namespace gfx {

namespace {

using core::Vec4;

constexpr float kInf = std::numeric_limits<float>::infinity();

// Any index other than 0, 1 or 2 selects w, so callers must stay within 0 to 3.
float& At(Vec4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
float At(const Vec4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : i == 2 ? v.z : v.w; }
Vec4 Splat(float f) { return {f, f, f, f}; }

float Dp3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float Dp4(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// Passes the first source as the left operand, which matters for the comparisons and the
// subtraction.
template <typename F>
Vec4 PerComponent(const Vec4& a, const Vec4& b, F f) {
  return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

// Clears the low 8 mantissa bits: the reduced precision of expp and logp.
float Reduced(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Keeps 15 of the 23 stored mantissa bits and cuts towards zero: 0x3F800001, just above 1,
  // becomes exactly 1.
  bits &= 0xFFFFFF00u;
  std::memcpy(&f, &bits, 4);
  return f;
}

// NaN fails the first comparison and comes out as 0.
float Clamp01(float f) { return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f; }

// Everything but the matrix macros and mov to a0, on swizzled, negated sources.
Vec4 Evaluate(VsOpcode op, const Vec4* s) {
  const float w = s[0].w;  // scalar instructions read the swizzled w
  switch (op) {
    case VsOpcode::MOV: return s[0];
    case VsOpcode::ADD: return PerComponent(s[0], s[1], [](float a, float b) { return a + b; });
    case VsOpcode::SUB: return PerComponent(s[0], s[1], [](float a, float b) { return a - b; });
    case VsOpcode::MUL: return PerComponent(s[0], s[1], [](float a, float b) { return a * b; });
    case VsOpcode::MAD: {
      Vec4 product = PerComponent(s[0], s[1], [](float a, float b) { return a * b; });
      return PerComponent(product, s[2], [](float a, float b) { return a + b; });
    }
    case VsOpcode::DP3: return Splat(Dp3(s[0], s[1]));
    case VsOpcode::DP4: return Splat(Dp4(s[0], s[1]));
    case VsOpcode::MIN:
      // When either operand is NaN the comparison fails and the second source is taken; MAX below
      // does the same.
      return PerComponent(s[0], s[1], [](float a, float b) { return a < b ? a : b; });
    case VsOpcode::MAX:
      return PerComponent(s[0], s[1], [](float a, float b) { return a >= b ? a : b; });
    case VsOpcode::SLT:
      return PerComponent(s[0], s[1], [](float a, float b) { return a < b ? 1.0f : 0.0f; });
    case VsOpcode::SGE:
      return PerComponent(s[0], s[1], [](float a, float b) { return a >= b ? 1.0f : 0.0f; });
    case VsOpcode::RCP:
      // Negative zero also equals 0 here and gives plus infinity, where a plain division would
      // give minus infinity.
      return Splat(w == 1.0f ? 1.0f : w == 0.0f ? kInf : 1.0f / w);
    case VsOpcode::RSQ: {
      // The sign is dropped first, so -4 gives 0.5 instead of NaN.
      const float v = std::fabs(w);
      return Splat(v == 1.0f ? 1.0f : v == 0.0f ? kInf : 1.0f / std::sqrt(v));
    }
    case VsOpcode::EXP: return Splat(std::exp2(w));
    case VsOpcode::LOG: {
      const float v = std::fabs(w);
      return Splat(v != 0.0f ? std::log2(v) : -kInf);
    }
    case VsOpcode::EXPP: {
      // For w = 2.5 the result is x = 4, y = 0.5, z about 5.657 at reduced precision, and w = 1.
      const float whole = std::floor(w);
      return {std::exp2(whole), w - whole, Reduced(std::exp2(w)), 1.0f};
    }
    case VsOpcode::LOGP: {
      const float v = std::fabs(w);
      // Zero has no usable exponent field: the bit arithmetic below would report -127 for it.
      if (v == 0.0f) return {-kInf, 1.0f, -kInf, 1.0f};
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      // The sign bit is already clear, so the shift leaves the exponent field alone. 10 is 1.25 *
      // 2^3 and gives exponent 3.
      const float exponent = float(int(bits >> 23) - 127);
      // Replacing the exponent field by that of 1.0 leaves a mantissa from 1 up to 2, so 10 gives
      // 1.25.
      const uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
      float mantissa;
      std::memcpy(&mantissa, &mantissaBits, 4);
      return {exponent, mantissa, Reduced(std::log2(v)), 1.0f};
    }
    case VsOpcode::LIT: {
      constexpr float kMaxPower = 127.9961f;
      float power = s[0].w;
      if (power < -kMaxPower) power = -kMaxPower;
      else if (power > kMaxPower) power = kMaxPower;
      Vec4 d{1.0f, 0.0f, 0.0f, 1.0f};
      // The power is taken only when both x and y are positive, so pow never sees a zero or
      // negative base. Source (0.5, 0.5, _, 2) gives (1, 0.5, 0.25, 1).
      if (s[0].x > 0.0f) {
        d.y = s[0].x;
        if (s[0].y > 0.0f) d.z = std::pow(s[0].y, power);
      }
      return d;
    }
    // With the usual sources (_, d*d, d*d, _) and (_, 1/d, _, 1/d) this gives (1, d, d*d, 1/d),
    // the terms of a distance attenuation.
    case VsOpcode::DST: return {1.0f, s[0].y * s[1].y, s[0].z, s[1].w};
    case VsOpcode::FRC: {
      // Floor rounds down for negative values too, so -0.25 gives 0.75.
      auto frac = [](float f) { return f - std::floor(f); };
      return {frac(s[0].x), frac(s[0].y), frac(s[0].z), frac(s[0].w)};
    }
    default: return {};
  }
}

class Machine {
 public:
  // Only a reference to the registers is kept, so they must outlive the Machine.
  explicit Machine(const VsRegisters& in) : in_(in) {}

  VsOutputs Run(const VsProgram& program) {
    for (auto& instruction : program.instructions) Step(instruction);
    // Clamping waits until the end so that a later masked write to the same register still
    // combines with unclamped components. The point size is not clamped.
    for (int i = 0; i < int(VS::COLOR_COUNT); ++i) {
      Vec4& d = out_.oD[i];
      d = {Clamp01(d.x), Clamp01(d.y), Clamp01(d.z), Clamp01(d.w)};
    }
    out_.oFog = Clamp01(out_.oFog);
    return out_;
  }

 private:
  Vec4 Constant(uint32_t index, bool relative, int offset = 0) const {
    // Signed 64-bit arithmetic lets a negative a0 go below zero without wrapping: index 2 with a0
    // = -5 gives -3, which reads as a zero vector. The offset is the row of a matrix macro.
    int64_t i = int64_t(index) + offset + (relative ? a0_ : 0);
    return i >= 0 && i < int64_t(VS::CONST_COUNT) ? in_.c[size_t(i)] : Vec4{};
  }

  // Temporaries and inputs are indexed directly, so their index must already be in range; only
  // constants are checked.
  Vec4 Raw(const VsSource& s) const {
    switch (s.type) {
      case VsRegisterType::TEMP: return r_[s.index];
      case VsRegisterType::INPUT: return in_.v[s.index];
      case VsRegisterType::CONST: return Constant(s.index, s.relative);
      default: return {};  // decoding admits no other source
    }
  }

  Vec4 Read(const VsSource& s) const {
    const Vec4 raw = Raw(s);
    // The swizzle is applied before the sign, and on a copy, so the register itself stays as it
    // was.
    Vec4 v{At(raw, s.Component(0)), At(raw, s.Component(1)), At(raw, s.Component(2)),
           At(raw, s.Component(3))};
    if (s.negate) v = {-v.x, -v.y, -v.z, -v.w};
    return v;
  }

  void Write(const VsDestination& d, const Vec4& value, uint8_t mask) {
    // A component is written only if both the operation produces it and the program asks for it.
    mask &= d.writeMask;
    Vec4* target = nullptr;
    uint8_t* written = nullptr;
    switch (d.type) {
      case VsRegisterType::TEMP: target = &r_[d.index]; break;
      case VsRegisterType::ATTROUT:
        target = &out_.oD[d.index];
        written = &out_.oDWritten[d.index];
        break;
      case VsRegisterType::TEXCRDOUT:
        target = &out_.oT[d.index];
        written = &out_.oTWritten[d.index];
        break;
      case VsRegisterType::RASTOUT:
        if (d.index == VS::RASTOUT_POSITION) {
          target = &out_.oPos;
          written = &out_.oPosWritten;
        } else {  // oFog and oPts hold one float, taken from x
          float& slot = d.index == VS::RASTOUT_FOG ? out_.oFog : out_.oPts;
          written = d.index == VS::RASTOUT_FOG ? &out_.oFogWritten : &out_.oPtsWritten;
          if (mask & 1) slot = value.x;
          *written |= mask;
          return;
        }
        break;
      case VsRegisterType::ADDR:
        if (mask & 1) {
          // Rounds down, not towards zero: -1.5 selects -2. NaN fails both range tests below and
          // takes 65536 as well, so the conversion to int only sees values that fit.
          const float f = std::floor(value.x);
          a0_ = f >= -65536.0f && f <= 65536.0f ? int(f) : 65536;  // far out of range reads 0
        }
        return;
      // Returning here guarantees that target is set when the loop below writes through it.
      default: return;
    }
    for (int c = 0; c < 4; ++c)
      if (mask & (1 << c)) At(*target, c) = At(value, c);
    if (written) *written |= mask;
  }

  void Step(const VsInstruction& in) {
    if (!in.hasDestination) return;
    const VsOpcodeInfo* info = FindVsOpcode(in.opcode);
    if (info && info->matrixRows) {
      // The vector is read once and the rows are gathered in result, so the destination may be the
      // same register as the source.
      const Vec4 a = Read(in.src[0]);
      const bool four = in.opcode == VsOpcode::M4x4 || in.opcode == VsOpcode::M4x3;
      Vec4 result;
      for (int row = 0; row < info->matrixRows; ++row) {
        // The rows are consecutive constants starting at the second source's index; a row past the
        // end of the constants reads as zero.
        const Vec4 m = Constant(in.src[1].index, in.src[1].relative, row);
        At(result, row) = four ? Dp4(a, m) : Dp3(a, m);
      }
      // Three rows give the mask 7, so m4x3 leaves the destination's w untouched.
      Write(in.dst, result, uint8_t((1u << info->matrixRows) - 1));
      return;
    }
    Vec4 s[3];
    // Every source is read before the write, so an instruction may overwrite its own source. A mov
    // to a0 also takes this path, and Write does the rounding.
    for (int i = 0; i < in.sourceCount; ++i) s[i] = Read(in.src[i]);
    Write(in.dst, Evaluate(in.opcode, s), 0xF);
  }

  const VsRegisters& in_;
  std::array<Vec4, VS::TEMP_COUNT> r_{};
  int a0_ = 0;
  VsOutputs out_;
};

}  // namespace

VsOutputs RunVertexProgram(const VsProgram& program, const VsRegisters& in) {
  return Machine(in).Run(program);
}

bool RunVertexProgram(const std::vector<uint32_t>& tokens, const VsRegisters& in, VsOutputs* out,
                      std::string* error) {
  VsProgram program;
  // On failure the decoder has been handed error and *out is left alone.
  if (!DecodeVertexProgram(tokens, &program, error)) return false;
  // A null out makes the call a pure check that the tokens decode.
  if (out) *out = RunVertexProgram(program, in);
  return true;
}

bool LoadVertexInputs(const std::vector<VsInputBinding>& bindings, const uint8_t* const* streams,
                      const size_t* sizes, size_t streamCount,
                      std::array<core::Vec4, VS::INPUT_COUNT>* out) {
  if (!out || (streamCount > 0 && (!streams || !sizes))) return false;
  // Values are gathered locally, so a failure halfway through leaves *out unchanged.
  std::array<core::Vec4, VS::INPUT_COUNT> v;
  for (auto& r : v) r = {0, 0, 0, 1};
  for (auto& b : bindings) {
    // A binding to an absent stream or register is skipped, not an error, and the register keeps
    // (0, 0, 0, 1).
    if (b.reg >= VS::INPUT_COUNT || b.stream >= streamCount || !streams[b.stream]) continue;
    const uint32_t bytes = VsInputTypeSize(b.type);
    // The sum is made in 64 bits so that a large offset cannot wrap and pass the size test.
    if (bytes == 0 || uint64_t(b.offset) + bytes > sizes[b.stream]) return false;
    const uint8_t* p = streams[b.stream] + b.offset;
    Vec4 value{0, 0, 0, 1};
    if (b.type == VSD::D3DCOLOR) {
      // A D3DCOLOR lies in memory as blue, green, red, alpha. The bytes 00 00 FF 80 become (1, 0,
      // 0, 0.502).
      value = {p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f};
    } else {
      const uint32_t n = bytes / 4;
      // Eight bytes fill x and y and leave z = 0 and w = 1. Copying by memcpy allows an element at
      // any alignment.
      for (uint32_t i = 0; i < n && i < 4; ++i) std::memcpy(&At(value, int(i)), p + 4 * i, 4);
    }
    // If two bindings name the same register, the later one wins.
    v[b.reg] = value;
  }
  *out = v;
  return true;
}

}  // namespace gfx
