// Our assembler of "vs.1.0" / "vs.1.1" vertex-program text into the
// Direct3D 8 token stream (the D3DX kit's shader assembly, which neither build
// has). It accepts the vs.1.x instruction set but lrp/def and a few rarities,
// checks the rules the Direct3D 8 runtime enforces (one constant and one input
// register per instruction, no read of unwritten temporaries, oPos written in
// full, 128 slots), and refuses everything else with the line and column.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/hresult.h"
#include "gfx/vs_tokens.h"

namespace gfx {

struct VsAssembly {
  std::vector<uint32_t> tokens;  // empty on failure
  VsProgram program;
  std::string error;  // "line 3, column 10: unknown register 'q1'"
  int line = 0, column = 0;
  bool ok() const { return error.empty(); }
};

// Statements are one per line; ';' and '//' start comments. Opcodes and
// register names are case-insensitive.
VsAssembly AssembleVertexProgram(std::string_view text);

// The D3DXAssembleShader-shaped form: S_OK and the tokens, or E_FAIL with
// the message in *errors (when given).
HRESULT AssembleVertexShader(const char* text, size_t length, std::vector<uint32_t>* tokens,
                             std::string* errors = nullptr);

}  // namespace gfx
