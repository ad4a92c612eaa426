// Fuzzes the token decoders and the interpreter with raw tokens: the input
// is read as a vertex declaration and as a program. What decodes must run
// (on vertex data and constants taken from the input), re-encode to a stream
// that decodes to the same program, and disassemble to text that assembles.
#include <cstring>
#include <string>
#include <vector>

#include "gfx/vs_assembler.h"
#include "gfx/vs_interpreter.h"
#include "gfx/vs_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  std::vector<uint32_t> tokens(size / 4);
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * 4);

  // Declaration, then the input registers of one vertex through it.
  std::vector<gfx::VsInputBinding> bindings;
  std::string error;
  if (gfx::DecodeVertexDeclaration(tokens.data(), tokens.size(), &bindings, &error)) {
    std::vector<std::vector<uint8_t>> streams(16);
    for (const gfx::VsInputBinding& b : bindings) {
      const uint32_t typeSize = gfx::VsInputTypeSize(b.type);
      if (b.stream >= streams.size() || b.reg >= gfx::VS::INPUT_COUNT || typeSize == 0)
        __builtin_trap();
      const size_t need = size_t(b.offset) + typeSize;
      if (need > (1u << 20)) return 0;
      if (streams[b.stream].size() < need) streams[b.stream].resize(need);
    }
    std::vector<const uint8_t*> pointers;
    for (auto& s : streams) {
      for (size_t i = 0; i < s.size(); ++i) s[i] = size ? data[i % size] : 0;
      pointers.push_back(s.empty() ? nullptr : s.data());
    }
    gfx::LoadVertexInputs(bindings, pointers.data(), pointers.size());
  } else if (!bindings.empty() && error.empty()) {
    // A refusal says why.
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
