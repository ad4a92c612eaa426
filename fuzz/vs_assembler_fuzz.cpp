// Fuzzes the vertex-program assembler with text: anything assembles or is
// refused with a position; what assembles decodes, disassembles to text that
// assembles to the same tokens, and runs.
#include <cmath>
#include <string>

#include "gfx/vs_assembler.h"
#include "tests/support/vs_interpreter.h"
#include "gfx/vs_tokens.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const gfx::VsAssembly first = gfx::AssembleVertexProgram(text);
  if (!first.ok()) {
    if (!first.tokens.empty() || first.line < 0) __builtin_trap();
    return 0;
  }
  gfx::VsProgram decoded;
  std::string error;
  if (!gfx::DecodeVertexProgram(first.tokens, &decoded, &error)) __builtin_trap();
  const std::string canonical = gfx::DisassembleVertexProgram(decoded);
  const gfx::VsAssembly second = gfx::AssembleVertexProgram(canonical);
  if (!second.ok() || second.tokens != first.tokens) __builtin_trap();
  if (gfx::DisassembleVertexProgram(second.program) != canonical) __builtin_trap();

  gfx::VsRegisters in;
  for (size_t i = 0; i < in.v.size(); ++i) in.v[i] = {float(i), 0.5f, -1.0f, 1.0f};
  for (size_t i = 0; i < in.c.size(); ++i) in.c[i] = {0.25f * float(i), 1.0f, -2.0f, float(i % 7)};
  gfx::VsOutputs out;
  if (!gfx::RunVertexProgram(first.tokens, in, &out, &error)) __builtin_trap();
  // Colours and fog are clamped to [0, 1] whatever the program computed.
  for (const core::Vec4& d : out.oD)
    for (float f : {d.x, d.y, d.z, d.w})
      if (!(f >= 0 && f <= 1)) __builtin_trap();
  if (!(out.oFog >= 0 && out.oFog <= 1)) __builtin_trap();
  return 0;
}
