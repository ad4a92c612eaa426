/*
 * Checks the conversion between vertex program text, Direct3D 8 tokens and the decoded program, in
 * both directions. Text goes through the assembler to tokens, the decoder turns tokens into a
 * program, and that program can be encoded again or printed in a canonical form; the round trips
 * must lose nothing. The tables of refused input fix where an error is reported and part of its
 * wording, so changing a message or the order of the checks can break them. The last test covers
 * the separate decoder for vertex declarations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/vs_assembler.h"
#include "gfx/vs_tokens.h"

using namespace gfx;

namespace {

// Every program needs oPos in full; the cases put their line after this.
constexpr const char* kHead = "vs.1.1\nm4x4 oPos, v0, c4\n";
// Version, opcode 0x14 for m4x4, then one token per operand. In a source token the byte 0xE4 is
// the swizzle .xyzw, and in the destination token the digit F is the full write mask.
const std::vector<uint32_t> kHeadTokens = {0xFFFE0101, 0x14, 0xC00F0000, 0x90E40000, 0xA0E40004};

// The low bits of an operand token hold the register number, and two bits per component hold the
// swizzle from x upwards. A short swizzle repeats its last component: r9.xz means x, z, z, z,
// which packs to 0xA8 and gives 0x80A80009. Negation sets 0x01000000, so -c25.x becomes
// 0xA1000019.
TEST(VsAssembler, EncodesDirect3D8Tokens) {
  struct Case {
    // Needed where the checked line reads a temporary or a0, because reading one that was not
    // written is refused.
    const char* setup;  // lines before the one checked
    const char* line;
    std::vector<uint32_t> expected;  // tokens of that line alone
  };
  const Case cases[] = {
      {"", "mov oT0.xy, v6", {0x01, 0xE0030000, 0x90E40006}},
      {"mov r0, v0\n", "add oD0, r0.x, c22", {0x02, 0xD00F0000, 0x80000000, 0xA0E40016}},
      {"dp4 r9.z, v0, c10\n", "mad oFog.x, r9.z, c36.y, c36.x",
       {0x04, 0xC0010001, 0x80AA0009, 0xA0550024, 0xA0000024}},
      {"mov r2, c0\n", "mul r2.y, r2.y, -c25.x", {0x05, 0x80020002, 0x80550002, 0xA1000019}},
      {"mov r9, v0\n", "mad oT0.xy, c24.x, r9.xz, c24.zw",
       {0x04, 0xE0030000, 0xA0000018, 0x80A80009, 0xA0FE0018}},
      {"mov r2, c0\n", "mad r1.xyz, r2.xzz, v0.y, v0.xyz",
       {0x04, 0x80070001, 0x80A80002, 0x90550000, 0x90A40000}},
      {"", "m3x3 r0, v0, c16", {0x17, 0x800F0000, 0x90E40000, 0xA0E40010}},
      {"mov r2, c0\n", "frc r2.xy, r2.xy", {0x13, 0x80030002, 0x80540002}},
      {"", "slt r3, v2.yyyy, c25.yyyy", {0x0C, 0x800F0003, 0x90550002, 0xA0550019}},
      {"", "lit r1.y, v1.x", {0x10, 0x80020001, 0x90000001}},
      {"", "expp r0, c1.w", {0x4E, 0x800F0000, 0xA0FF0001}},
      {"", "logp r0, -c1.w", {0x4F, 0x800F0000, 0xA1FF0001}},
      {"", "mov oPts.x, c0.x", {0x01, 0xC0010002, 0xA0000000}},
      {"", "mov oT7, v15", {0x01, 0xE00F0007, 0x90E4000F}},
      {"", "mov oD1.w, c95.w", {0x01, 0xD0080001, 0xA0FF005F}},
      {"mov a0.x, c0.x\n", "mov oD1, c[a0.x + 5]", {0x01, 0xD00F0001, 0xA0E42005}},
      {"", "mov a0.x, v1.y", {0x01, 0xB0010000, 0x90550001}},
      {"", "nop", {0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The table's lines carry no line feed of their own; setup strings do.
    VsAssembly a = AssembleVertexProgram(std::string(kHead) + c.setup + c.line + "\n");
    ASSERT_TRUE(a.ok()) << a.error;
    // The extra one is the end token. The bound also keeps the iterator arithmetic below inside
    // the vector.
    ASSERT_GE(a.tokens.size(), kHeadTokens.size() + c.expected.size() + 1);
    EXPECT_EQ(std::vector<uint32_t>(a.tokens.begin(), a.tokens.begin() + 5), kHeadTokens);
    // Counts back from the end token, so whatever setup added in front does not matter.
    EXPECT_EQ(std::vector<uint32_t>(a.tokens.end() - 1 - c.expected.size(), a.tokens.end() - 1),
              c.expected);
    EXPECT_EQ(a.tokens.back(), 0x0000FFFFu);
  }
  VsAssembly v10 = AssembleVertexProgram("vs.1.0\nm4x4 oPos, v0, c4\n");
  ASSERT_TRUE(v10.ok()) << v10.error;
  // The version of the text shows in the low word of the first token.
  EXPECT_EQ(v10.tokens.front(), 0xFFFE0100u);
}

// A program with every instruction the assembler accepts.
constexpr const char* kEverything =
    "vs.1.1\n"
    "mov a0.x, v1.x\n"
    "mov r0, c[a0.x + 3]\n"
    "add r1, r0, c1\n"
    "sub r1, r1, -r0.wzyx\n"
    "mul r2, r1, v2\n"
    "mad r2, r2, c2.x, r1\n"
    "rcp r3.x, r2.y\n"
    "rsq r3.y, r2.z\n"
    "dp3 r3.z, r2, c0\n"
    "dp4 r3.w, r2, v0\n"
    "min r4, r3, c1\n"
    "max r4, r4, -c1\n"
    "slt r5, r4, r3.yxwz\n"
    "sge r6, r4, r3\n"
    "exp r7, r6.x\n"
    "expp r7.xz, r6.y\n"
    "log r8, r7.x\n"
    "logp r8.yw, r7.w\n"
    "lit r9, r8\n"
    "dst r10, r9, r8\n"
    "frc r10.y, r10\n"
    "m3x2 r11.xy, r10, c10\n"
    "m3x3 oT1, r10, c20\n"
    "m3x4 oT2, r10, c30\n"
    "m4x3 oT3, r10, c40\n"
    "m4x4 oPos, r9, c50\n"
    "mov oD0, r5\n"
    "mov oD1.xw, r6.z\n"
    "mov oFog.x, r4.w\n"
    "mov oPts.x, r4.z\n"
    "nop\n";

TEST(VsAssembler, DecodesAndDisassemblesBackToTheSameProgram) {
  // Both texts must already be in canonical form, with lower case, single spaces, shortest
  // swizzles and a final line feed, because the last check compares them character by character.
  for (const char* text : {kEverything, "vs.1.0\nm4x4 oPos, v0, c4\nmov oT0.xy, v7\n"}) {
    VsAssembly a = AssembleVertexProgram(text);
    ASSERT_TRUE(a.ok()) << a.error;
    VsProgram decoded;
    std::string error;
    ASSERT_TRUE(DecodeVertexProgram(a.tokens, &decoded, &error)) << error;
    // Encoding the decoded program must give back the version and end tokens too, not just the
    // instructions.
    EXPECT_EQ(EncodeVertexProgram(decoded), a.tokens);
    // The canonical text of these programs is the text itself.
    EXPECT_EQ(DisassembleVertexProgram(decoded), text);
  }
}

// Repeats at the end of a swizzle are dropped: .yyyy prints as .y and .xyzz as .xyz. In .xyxy the
// last two components differ, so it stays whole.
TEST(VsAssembler, DisassemblyUsesShortestSwizzlesThatReassembleIdentically) {
  VsAssembly a = AssembleVertexProgram(
      "vs.1.1\nm4x4 oPos, v0, c4\nmov r2, c0\nadd r2.xy, r2.xx, c1.yyyy\n"
      "mad oT0.xy, c2.xyzz, r2.xyxy, c2.zw\n");
  ASSERT_TRUE(a.ok()) << a.error;
  VsProgram p;
  ASSERT_TRUE(DecodeVertexProgram(a.tokens, &p));
  // Index 2 is the add: the version line is no instruction, and m4x4 and mov come first.
  EXPECT_EQ(FormatVsInstruction(p.instructions[2]), "add r2.xy, r2.x, c1.y");
  EXPECT_EQ(FormatVsInstruction(p.instructions[3]), "mad oT0.xy, c2.xyz, r2.xyxy, c2.zw");
  VsAssembly again = AssembleVertexProgram(DisassembleVertexProgram(p));
  ASSERT_TRUE(again.ok()) << again.error;
  EXPECT_EQ(again.tokens, a.tokens);
}

// Covers both comment signs, tabs, carriage returns, loose spacing around commas, upper case, and
// the colour names r, g and b for x, y and z.
TEST(VsAssembler, IgnoresCaseCommentsAndBlankLines) {
  VsAssembly plain = AssembleVertexProgram("vs.1.1\nm4x4 oPos, v0, c4\nmov oD0.xyz, c21.x\n");
  VsAssembly noisy = AssembleVertexProgram(
      "; header comment\n\n  VS.1.1   // version\r\n\tM4X4 OPOS , V0,C4 ; transform\n"
      "// whole line\nmov oD0.rgb, c21.r\n   \n");
  ASSERT_TRUE(plain.ok()) << plain.error;
  ASSERT_TRUE(noisy.ok()) << noisy.error;
  EXPECT_EQ(noisy.tokens, plain.tokens);
}

// Lines and columns count from 1, and the column is where the offending piece starts. In "mov
// oPos, r12" the register begins at column 11; a bad write mask is reported at its dot, column 9.
TEST(VsAssembler, RefusesWithLineAndColumn) {
  struct Case {
    std::string text;
    int line, column;
    const char* message;  // part of the message
  };
  std::string tooLong = "vs.1.1\n";
  for (int i = 0; i < 129; ++i) tooLong += "mov oPos, v0\n";
  // Reads are tracked per component: after "mov r1.x, v0" the dp3 may read r1.x, but the m4x4 is
  // refused for r1.yzw. A matrix takes consecutive registers, so c93 would need c93 to c96 and
  // runs past c95. An incomplete oPos is known only at the end and is reported on the line after
  // the last instruction.
  const Case cases[] = {
      {"", 1, 1, "no version"},
      {"mov oPos, v0\n", 1, 1, "must start with vs.1.0 or vs.1.1"},
      {"vs.2.0\n", 1, 1, "unsupported version 'vs.2.0'"},
      {"vs.1.1\nvs.1.1\n", 2, 1, "given twice"},
      {"vs.1.1 mov oPos, v0\n", 1, 8, "unexpected 'mov oPos, v0'"},
      {"vs.1.1\n  lrp r0, v0, v1, v2\n", 2, 3, "unsupported instruction 'lrp'"},
      {"vs.1.1\ndef c0, 1, 2, 3, 4\n", 2, 1, "unsupported instruction 'def'"},
      {"vs.1.1\nmov oPos, q1\n", 2, 11, "unknown register 'q1'"},
      {"vs.1.1\nmov oPos, r12\n", 2, 11, "out of range (r0-r11)"},
      {"vs.1.1\nmov oPos, c96\n", 2, 11, "out of range (c0-c95)"},
      {"vs.1.1\nmov oT8, v0\n", 2, 5, "out of range (oT0-oT7)"},
      {"vs.1.1\nmov oPos, v16\n", 2, 11, "out of range (v0-v15)"},
      {"vs.1.1\nmov v0, c0\n", 2, 5, "'v0' cannot be written"},
      {"vs.1.1\nmov c3, v0\n", 2, 5, "'c3' cannot be written"},
      {"vs.1.1\nmov -r0, v0\n", 2, 5, "cannot be negated"},
      {"vs.1.1\nmov oPos, oD0\n", 2, 11, "output registers cannot be read"},
      {"vs.1.1\nmov oPos.yx, v0\n", 2, 9, "invalid write mask '.yx'"},
      {"vs.1.1\nmov oPos.xx, v0\n", 2, 9, "invalid write mask '.xx'"},
      {"vs.1.1\nmov oPos, v0.xq\n", 2, 13, "invalid swizzle '.xq'"},
      {"vs.1.1\nmov oPos, v0.xyzwx\n", 2, 13, "invalid swizzle"},
      {"vs.1.1\nmov oPos, v0.\n", 2, 13, "expected components"},
      {"vs.1.1\nmov oPos\n", 2, 9, "mov takes 1 source: expected ','"},
      {"vs.1.1\nmad oPos, v0, c0\n", 2, 17, "mad takes 3 sources"},
      {"vs.1.1\nmov oPos, v0 v1\n", 2, 14, "unexpected 'v1'"},
      {"vs.1.1\nmov oPos, $v0\n", 2, 11, "unexpected '$'"},
      {"vs.1.1\nadd oPos, v0, v1\n", 2, 15, "only one input register"},
      {"vs.1.1\nadd oPos, c0, -c1.x\n", 2, 15, "only one constant register"},
      {"vs.1.1\nm4x4 oPos, c0, c4\n", 2, 16, "only one constant register"},
      {"vs.1.1\nmov oPos, r0\n", 2, 11, "r0.xyzw is read before it is written"},
      {"vs.1.1\nmov r1.xz, v0\nmov oPos, v0\nadd oD0.xy, r1.xy, c0\n", 4, 13,
       "r1.y is read before it is written"},
      {"vs.1.1\nmov r1.x, v0\ndp3 r2, r1.x, c0\nm4x4 oPos, r1, c4\n", 4, 12,
       "r1.yzw is read before it is written"},
      {"vs.1.1\nmov oPos.xyz, v0\n", 3, 1, "oPos is not written in full"},
      {"vs.1.0\nmov a0.x, c0.x\n", 2, 5, "a0 needs vs.1.1"},
      {"vs.1.0\nmov oPos, c[a0.x + 1]\n", 2, 13, "a0 needs vs.1.1"},
      {"vs.1.1\nmov oPos, c[a0.x + 1]\n", 2, 11, "a0 is read before it is written"},
      {"vs.1.1\nadd a0.x, c0, c0\n", 2, 5, "only mov writes a0"},
      {"vs.1.1\nmov a0, c0\n", 2, 5, "a0 takes the write mask .x"},
      {"vs.1.1\nmov a0.x, c0\nmov oPos, c[a0.x - 1]\n", 3, 18, "expected '+' or ']'"},
      {"vs.1.1\nmov oPos, c[r0.x]\n", 2, 13, "expected a number or a0.x"},
      {"vs.1.1\nmov oPos, c[96]\n", 2, 11, "constant index 96 is out of range"},
      {"vs.1.1\nmov oPos, a0.x\n", 2, 11, "a0 can only be read as a constant index"},
      {"vs.1.1\nm4x4 oPos, v0, r1\n", 2, 16, "reads its matrix from constant registers"},
      {"vs.1.1\nm4x4 oPos, v0, -c4\n", 2, 16, "takes no swizzle or negation"},
      {"vs.1.1\nm4x4 oPos, v0, c93\n", 2, 16, "run past c95"},
      {"vs.1.1\nmov r0, v0\nm4x4 r0, r0, c0\n", 3, 6, "cannot be its first source"},
      {"vs.1.1\nmov r0, v0\nfrc r0, r0\n", 3, 5, "frc takes the write mask .y or .xy"},
      {tooLong, 130, 1, "more than 128 instruction slots"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VsAssembly a = AssembleVertexProgram(c.text);
    ASSERT_FALSE(a.ok());
    // A refused text must not leave a partial program behind.
    EXPECT_TRUE(a.tokens.empty());
    EXPECT_EQ(a.line, c.line);
    EXPECT_EQ(a.column, c.column);
    EXPECT_NE(a.error.find(c.message), std::string::npos) << a.error;
    // With a start position of 0, rfind can match only at the beginning, so this demands that the
    // message opens with its position.
    EXPECT_EQ(a.error.rfind("line " + std::to_string(c.line) + ", column " +
                                std::to_string(c.column) + ": ",
                            0),
              0u)
        << a.error;
  }
}

TEST(VsAssembler, ShaderAssemblyFormReportsFailure) {
  const std::string good = "vs.1.1\nm4x4 oPos, v0, c4\n";
  std::vector<uint32_t> tokens;
  std::string errors;
  EXPECT_EQ(AssembleVertexShader(good.data(), good.size(), &tokens, &errors), S_OK);
  // The five tokens of the version and m4x4 plus the end token.
  EXPECT_EQ(tokens.size(), 6u);
  // The length bounds the text: the cut program lacks its oPos line.
  EXPECT_EQ(AssembleVertexShader(good.data(), 7, &tokens, &errors), E_FAIL);
  // The six tokens of the successful call before must be gone, so failure clears the caller's
  // vector.
  EXPECT_TRUE(tokens.empty());
  EXPECT_NE(errors.find("oPos is not written"), std::string::npos) << errors;
  // The error string may be left out. A null text is an invalid argument, not an assembly failure.
  EXPECT_EQ(AssembleVertexShader(nullptr, 0, &tokens), E_INVALIDARG);
}

TEST(VsDecoder, RefusesMalformedTokenStreams) {
  struct Case {
    const char* name;
    std::vector<uint32_t> tokens;
    const char* message;
  };
  // Most entries are a valid mov to oPos with one value changed. The constant 0x60 is 96, one past
  // c95, and the comment token 0x0005FFFE announces five values where two follow.
  const Case cases[] = {
      {"empty", {}, "empty"},
      {"pixel-shader version", {0xFFFF0101, 0x0000FFFF}, "version"},
      {"vs.2.0", {0xFFFE0200, 0x0000FFFF}, "version"},
      {"no end", {0xFFFE0101, 0x01, 0xC00F0000, 0x90E40000}, "no end token"},
      {"truncated instruction", {0xFFFE0101, 0x04, 0xC00F0000, 0x90E40000}, "past the end"},
      {"lrp", {0xFFFE0101, 0x12, 0x800F0000, 0x90E40000, 0x90E40001, 0x90E40002, 0x0000FFFF},
       "not a vertex-shader instruction"},
      {"opcode with control bits", {0xFFFE0101, 0x00010001, 0xC00F0000, 0x90E40000, 0x0000FFFF},
       "not a vertex-shader instruction"},
      {"parameter without bit 31", {0xFFFE0101, 0x01, 0x400F0000, 0x90E40000, 0x0000FFFF},
       "not a valid destination"},
      {"write to an input", {0xFFFE0101, 0x01, 0x900F0000, 0x90E40000, 0x0000FFFF},
       "not a valid destination"},
      {"empty write mask", {0xFFFE0101, 0x01, 0xC0000000, 0x90E40000, 0x0000FFFF},
       "not a valid destination"},
      {"constant out of range", {0xFFFE0101, 0x01, 0xC00F0000, 0xA0E40060, 0x0000FFFF},
       "not a valid source"},
      {"bias modifier", {0xFFFE0101, 0x01, 0xC00F0000, 0x92E40000, 0x0000FFFF},
       "not a valid source"},
      {"relative input", {0xFFFE0101, 0x01, 0xC00F0000, 0x90E42000, 0x0000FFFF},
       "not a valid source"},
      {"matrix from inputs", {0xFFFE0101, 0x14, 0xC00F0000, 0x90E40000, 0x90E40001, 0x0000FFFF},
       "matrix rows"},
      {"comment past the end", {0xFFFE0101, 0x0005FFFE, 1, 2}, "comment runs past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VsProgram p;
    std::string error;
    EXPECT_FALSE(DecodeVertexProgram(c.tokens, &p, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // Comments are skipped.
  VsProgram p;
  // The comment token 0x0002FFFE covers two values, and the second equals the end token. The
  // decoder must skip by the length; searching for the end token would stop too early and lose the
  // mov.
  ASSERT_TRUE(DecodeVertexProgram(
      {0xFFFE0100, 0x0002FFFE, 0x41424344, 0x0000FFFF, 0x01, 0xC00F0000, 0x90E40000, 0x0000FFFF},
      &p));
  ASSERT_EQ(p.instructions.size(), 1u);
  EXPECT_EQ(FormatVsInstruction(p.instructions[0]), "mov oPos, v0");
}

TEST(VsDecoder, ReadsVertexDeclarations) {
  // Three floats for v0, three for v3 and two for v6 in stream 0, then type 4 for v5 in stream 1.
  const uint32_t decl[] = {0x20000000, 0x40020000, 0x40020003, 0x40010006,
                           0x20000001, 0x40040005, 0xFFFFFFFF};
  std::vector<VsInputBinding> b;
  ASSERT_TRUE(DecodeVertexDeclaration(decl, 7, &b));
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[2].stream, 0u);
  // Offsets add up the sizes of the elements before: 12 + 12 = 24 bytes.
  EXPECT_EQ(b[2].offset, 24u);
  EXPECT_EQ(b[2].reg, 6u);
  EXPECT_EQ(b[3].stream, 1u);
  // Selecting a stream starts its offset at 0 again.
  EXPECT_EQ(b[3].offset, 0u);
  EXPECT_EQ(b[3].type, 4u);
  std::string error;
  // A count of 6 cuts off the end token, so the decoder must stop at the count and fail.
  EXPECT_FALSE(DecodeVertexDeclaration(decl, 6, &b, &error));  // end not reached
  // A data token before any stream token has no stream to read from.
  const uint32_t noStream[] = {0x40020000, 0xFFFFFFFF};
  EXPECT_FALSE(DecodeVertexDeclaration(noStream, 2, &b, &error));
  // Register 0x10 is 16, one past v15.
  const uint32_t badReg[] = {0x20000000, 0x40020010, 0xFFFFFFFF};
  EXPECT_FALSE(DecodeVertexDeclaration(badReg, 3, &b, &error));
}

}  // namespace
