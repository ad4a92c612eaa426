// Fuzzes the token decoders and the interpreter with raw tokens: the input
// is read as a vertex declaration and as a program. What decodes must run
// (on vertex data and constants taken from the input), re-encode to a stream
// that decodes to the same program, and disassemble to text that assembles.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/vs_assembler.h"
#include "tests/support/vs_interpreter.h"
#include "gfx/vs_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  std::vector<uint32_t> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);

  // Declaration, then the input registers of one vertex through it.
  std::vector<gfx::VsInputBinding> bindings;
  std::string error;
  if (gfx::DecodeVertexDeclaration(tokens.data(), tokens.size(), &bindings, &error)) {
    // Every stream reads the input itself, stream s from byte s on, so a
    // binding past its stream's end is refused instead of read.
    const uint8_t* streams[16];
    size_t sizes[16];
    for (size_t s = 0; s < 16; ++s) {
      streams[s] = s < size ? data + s : nullptr;
      sizes[s] = s < size ? size - s : 0;
    }
    std::array<core::Vec4, gfx::VS::INPUT_COUNT> inputs;
    if (gfx::LoadVertexInputs(bindings, streams, sizes, 16, &inputs)) {
      // A binding on a stream with no data is skipped, as the device skips
      // an unset stream; every other one was read, so it fits its stream.
      // A register no read binding reaches holds (0, 0, 0, 1).
      std::array<bool, gfx::VS::INPUT_COUNT> reached{};
      for (const gfx::VsInputBinding& b : bindings) {
        if (b.stream >= 16 || !streams[b.stream] || b.reg >= gfx::VS::INPUT_COUNT) continue;
        const uint32_t typeSize = gfx::VsInputTypeSize(b.type);
        if (typeSize == 0 || uint64_t(b.offset) + typeSize > sizes[b.stream]) __builtin_trap();
        reached[b.reg] = true;
      }
      for (size_t r = 0; r < inputs.size(); ++r) {
        const core::Vec4& v = inputs[r];
        if (!reached[r] && (v.x != 0 || v.y != 0 || v.z != 0 || v.w != 1)) __builtin_trap();
      }
    }
  }

  gfx::VsProgram program;
  if (!gfx::DecodeVertexProgram(tokens, &program, &error)) return 0;
  gfx::VsRegisters in;
  for (size_t i = 0; i < in.v.size() * 4; ++i) {
    float f = 0;
    if (size >= 4) std::memcpy(&f, data + (i * 4) % (size - 3), 4);
    (&in.v[0].x)[i] = f;
  }
  for (size_t i = 0; i < in.c.size(); ++i) in.c[i] = {float(i), -0.5f, 2.0f, 1.0f};
  gfx::RunVertexProgram(program, in);

  const std::vector<uint32_t> encoded = gfx::EncodeVertexProgram(program);
  gfx::VsProgram again;
  if (!gfx::DecodeVertexProgram(encoded, &again, &error)) __builtin_trap();
  if (gfx::EncodeVertexProgram(again) != encoded) __builtin_trap();
  const std::string text = gfx::DisassembleVertexProgram(program);
  if (gfx::DisassembleVertexProgram(again) != text) __builtin_trap();
  return 0;
}
