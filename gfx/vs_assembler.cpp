/*
 * Turns vertex-program text into a list of instructions and its token stream, stopping at the
 * first error. Run cuts the text into lines and hands them to Statement, which reads the opcode
 * through a LineParser, parses operands into Operand records and converts those into the
 * instruction's destination and sources. Helpers report a Failure with a column, and Run adds the
 * line number. CheckRules compares an instruction with what earlier lines have written, a record
 * kept in Assembler, so statements must be handled in text order and one Assembler serves one
 * text. The whole-program checks and the encoding come after the last line.
 */
#include "gfx/vs_assembler.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace gfx {

namespace {

// The parsing functions return this inside an optional, where nullopt means success. It knows only
// the column, because the helpers see a single line; Run supplies the line number.
struct Failure {
  int column;
  std::string message;
};

// The cast matters here and in the other character tests: the cctype functions are undefined for
// negative values, which a plain char can hold for bytes above 127.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Position letters and colour letters give the same numbers and may be mixed, so .xg means
// components 0 and 1. The result is -1 for any other letter, which callers must test before
// shifting by it.
int ComponentOf(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Parsed operand with the column it started at, for the rules checked later.
struct Operand {
  int column = 0;
  VsRegisterType type = VsRegisterType::TEMP;
  uint32_t index = 0;
  bool relative = false;
  bool negate = false;
  // Distinguishes "no suffix" from a given one: without it a destination writes all four
  // components and a source uses the identity swizzle. When set, suffix holds at least one letter,
  // since ParseOperand refuses a bare dot.
  bool hasSuffix = false;
  std::string suffix;  // letters after '.'
  int suffixColumn = 0;
};

// One line of text with a cursor; columns are 1-based.
class LineParser {
 public:
  explicit LineParser(std::string_view line) : s_(line) {}

  void SkipBlanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\r')) ++pos_;
  }
  // Moves the cursor past blanks even when it returns false, so a following Column() or Rest()
  // points at the first leftover character.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= s_.size();
  }
  int Column() const { return int(pos_) + 1; }
  // Returns '\0' at the end of the line, which lets callers compare the next character without a
  // bounds check of their own.
  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  // Skips blanks before comparing and keeps them skipped when the character differs; callers must
  // not count on the cursor being unchanged after a false result.
  bool Accept(char c) {
    SkipBlanks();
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Taking '.' into the word lets vs.1.1 and a0.x come back as one piece. Operands use Name
  // instead, so that the suffix after the dot stays unread.
  std::string_view Word() {  // letters, digits, '_' and '.'
    size_t start = pos_;
    while (pos_ < s_.size() && (IsWordChar(s_[pos_]) || s_[pos_] == '.')) ++pos_;
    return s_.substr(start, pos_ - start);
  }
  std::string_view Name() {  // letters, digits, '_'
    size_t start = pos_;
    while (pos_ < s_.size() && IsWordChar(s_[pos_])) ++pos_;
    return s_.substr(start, pos_ - start);
  }
  std::string_view Letters() {
    size_t start = pos_;
    while (pos_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    return s_.substr(start, pos_ - start);
  }
  // Gives nullopt, with the cursor unmoved, when no digit is next. A long run of digits is
  // consumed to its end even after the value has been capped, so no digits are left over to cause
  // a second, misleading error.
  std::optional<uint32_t> Number() {
    size_t start = pos_;
    uint64_t value = 0;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
      value = value * 10 + uint64_t(s_[pos_] - '0');
      if (value > 0xFFFF) value = 0xFFFF;  // far out of every range; keeps the message sane
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return uint32_t(value);
  }
  // At most 12 characters, which keeps error messages short. The cursor never passes the end of
  // the line, so substr cannot throw.
  std::string Rest() const { return std::string(s_.substr(pos_, 12)); }

 private:
  std::string_view s_;
  size_t pos_ = 0;
};

// Register "name" (lower case) to type and index.
std::optional<Failure> ResolveRegister(const std::string& name, int column, bool vs11,
                                       Operand* op) {
  if (name == "opos" || name == "ofog" || name == "opts") {
    op->type = VsRegisterType::RASTOUT;
    op->index = name == "opos" ? VS::RASTOUT_POSITION
                : name == "ofog" ? VS::RASTOUT_FOG
                                 : VS::RASTOUT_POINT_SIZE;
    return std::nullopt;
  }
  if (name == "a0") {
    if (!vs11) return Failure{column, "the address register a0 needs vs.1.1"};
    op->type = VsRegisterType::ADDR;
    op->index = 0;
    return std::nullopt;
  }
  struct File {
    const char* prefix;
    VsRegisterType type;
    uint32_t count;
    const char* range;
  };
  // The counts decide what is accepted and the range texts appear only in messages, so both must
  // change together. No prefix here begins another one, so the order of the rows does not affect
  // the match.
  static const File kFiles[] = {
      {"od", VsRegisterType::ATTROUT, VS::COLOR_COUNT, "oD0-oD1"},
      {"ot", VsRegisterType::TEXCRDOUT, VS::TEXCOORD_COUNT, "oT0-oT7"},
      {"r", VsRegisterType::TEMP, VS::TEMP_COUNT, "r0-r11"},
      {"v", VsRegisterType::INPUT, VS::INPUT_COUNT, "v0-v15"},
      {"c", VsRegisterType::CONST, VS::CONST_COUNT, "c0-c95"},
  };
  for (const File& f : kFiles) {
    const size_t n = std::strlen(f.prefix);
    // A name no longer than its prefix, such as a lone "r", is passed over here; this also
    // guarantees that stoul below gets at least one digit.
    if (name.size() <= n || name.compare(0, n, f.prefix) != 0) continue;
    const std::string digits = name.substr(n);
    // The prefix fits but the rest is not a number, as in r1x, so the name is reported as unknown
    // rather than as out of range.
    if (digits.find_first_not_of("0123456789") != std::string::npos) break;
    // More than five digits become a value above every count, since stoul could throw on a very
    // long number. With r12 the index is 12, which is not below the count of r0-r11, and the range
    // message results.
    const uint32_t index = digits.size() > 5 ? 0xFFFFFu : uint32_t(std::stoul(digits));
    if (index >= f.count)
      return Failure{column, "register '" + name + "' is out of range (" + f.range + ")"};
    op->type = f.type;
    op->index = index;
    return std::nullopt;
  }
  return Failure{column, "unknown register '" + name + "'"};
}

// c[n], c[a0.x], c[a0.x + n], c[n + a0.x]; the cursor is after '['.
std::optional<Failure> ParseBracket(LineParser& p, bool vs11, Operand* op) {
  op->type = VsRegisterType::CONST;
  bool sawAddress = false, sawOffset = false;
  uint32_t offset = 0;
  // Each pass reads one item, and every pass but the first needs a '+' before it. For c[3 + a0.x]
  // the first pass sets offset 3, finds no ']' and goes round; the second takes '+', then a0.x,
  // then ']'. Empty brackets fail in the first pass because an item is required.
  for (bool first = true;; first = false) {
    p.SkipBlanks();
    const int column = p.Column();
    if (!first && !p.Accept('+')) return Failure{column, "expected '+' or ']'"};
    p.SkipBlanks();
    const int itemColumn = p.Column();
    if (std::isdigit(static_cast<unsigned char>(p.Peek()))) {
      if (sawOffset) return Failure{itemColumn, "two offsets in a constant index"};
      sawOffset = true;
      offset = *p.Number();
    } else {
      std::string word = Lower(p.Word());
      if (word != "a0.x") return Failure{itemColumn, "expected a number or a0.x in the index"};
      if (!vs11) return Failure{itemColumn, "the address register a0 needs vs.1.1"};
      if (sawAddress) return Failure{itemColumn, "a0.x given twice in a constant index"};
      sawAddress = true;
    }
    if (p.Accept(']')) break;
  }
  // Tested after the loop because the offset may come before or after a0.x. Only the written
  // offset is known here; the value of a0 exists at run time, so the sum cannot be checked.
  if (offset >= VS::CONST_COUNT)
    return Failure{op->column, "constant index " + std::to_string(offset) +
                                   " is out of range (c0-c95)"};
  op->index = offset;
  op->relative = sawAddress;
  return std::nullopt;
}

std::optional<Failure> ParseOperand(LineParser& p, bool vs11, bool destination, Operand* op) {
  p.SkipBlanks();
  op->column = p.Column();
  // The sign is taken before the name, and blanks may follow it. A destination is refused at once,
  // with the column of the sign.
  if (p.Peek() == '-') {
    if (destination) return Failure{op->column, "a destination cannot be negated"};
    op->negate = true;
    p.Accept('-');
    p.SkipBlanks();
  }
  const int nameColumn = p.Column();
  std::string name = Lower(p.Name());
  if (name.empty()) {
    if (p.Peek() == '\0') return Failure{nameColumn, "expected a register"};
    return Failure{nameColumn, std::string("unexpected '") + p.Peek() + "'"};
  }
  // Name stops at '[', so a bracketed constant shows up as the bare name "c". Without a bracket,
  // "c" goes on to ResolveRegister, which refuses it for having no digits.
  if (name == "c" && p.Accept('[')) {
    if (auto f = ParseBracket(p, vs11, op)) return f;
  } else if (auto f = ResolveRegister(name, nameColumn, vs11, op)) {
    return f;
  }
  // The dot must touch the register, as no blanks are skipped here. Only letters are taken, so in
  // r0.x1 the "1" stays behind and the caller's test for a comma or the end of the line rejects
  // it.
  if (p.Peek() == '.') {
    op->suffixColumn = p.Column();
    p.Accept('.');
    op->hasSuffix = true;
    op->suffix = std::string(p.Letters());
    if (op->suffix.empty()) return Failure{op->suffixColumn, "expected components after '.'"};
  }
  return std::nullopt;
}

std::optional<Failure> MakeDestination(const Operand& op, VsOpcode opcode, VsDestination* d) {
  static const char* kNames[] = {"r", "v", "c", "a0", "o", "oD", "oT"};
  switch (op.type) {
    case VsRegisterType::INPUT:
    case VsRegisterType::CONST:
      return Failure{op.column, std::string("'") + kNames[int(op.type)] +
                                    std::to_string(op.index) + "' cannot be written"};
    case VsRegisterType::ADDR:
      // a0 can be the target of mov alone, and the mask must be spelled out as .x; leaving it off
      // is an error here, although other registers then get the full mask.
      if (opcode != VsOpcode::MOV) return Failure{op.column, "only mov writes a0"};
      if (!op.hasSuffix || Lower(op.suffix) != "x")
        return Failure{op.column, "a0 takes the write mask .x"};
      break;
    default: break;
  }
  d->type = op.type;
  d->index = op.index;
  d->writeMask = VS::WRITEMASK_ALL;
  if (op.hasSuffix) {
    uint8_t mask = 0;
    int last = -1;
    for (char c : op.suffix) {
      int comp = ComponentOf(c);
      // Letters must rise strictly in the order x, y, z, w, which rules out both repeats and
      // reversals. For .xz the components 0 and 2 give the mask 1 | 4 = 5, while .zx fails because
      // 0 is not above 2.
      if (comp < 0 || comp <= last)
        return Failure{op.suffixColumn, "invalid write mask '." + op.suffix + "'"};
      last = comp;
      mask |= uint8_t(1 << comp);
    }
    d->writeMask = mask;
  }
  return std::nullopt;
}

std::optional<Failure> MakeSource(const Operand& op, VsSource* s) {
  switch (op.type) {
    case VsRegisterType::ADDR:
      return Failure{op.column, "a0 can only be read as a constant index, c[a0.x + n]"};
    case VsRegisterType::RASTOUT:
    case VsRegisterType::ATTROUT:
    case VsRegisterType::TEXCRDOUT:
      return Failure{op.column, "output registers cannot be read"};
    default: break;
  }
  s->type = op.type;
  s->index = op.index;
  s->relative = op.relative;
  s->negate = op.negate;
  s->swizzle = VS::SWIZZLE_IDENTITY;
  if (op.hasSuffix) {
    // More than four letters is an error, but fewer are filled up below. The index size() - 1
    // relies on ParseOperand having refused an empty suffix.
    if (op.suffix.size() > 4)
      return Failure{op.suffixColumn, "invalid swizzle '." + op.suffix + "'"};
    int comps[4];
    for (size_t i = 0; i < 4; ++i) {
      // A short swizzle repeats its last letter.
      char c = op.suffix[i < op.suffix.size() ? i : op.suffix.size() - 1];
      comps[i] = ComponentOf(c);
      if (comps[i] < 0) return Failure{op.suffixColumn, "invalid swizzle '." + op.suffix + "'"};
    }
    // Two bits per lane, with lane x lowest. For .wzyx this is 3 | 2 << 2 | 1 << 4 | 0 << 6 = 27;
    // for .xyz the last letter repeats, giving 0 | 4 | 32 | 128 = 164.
    s->swizzle = uint8_t(comps[0] | comps[1] << 2 | comps[2] << 4 | comps[3] << 6);
  }
  return std::nullopt;
}

// Components of source s that the instruction reads, as a mask of register
// components (after the swizzle).
uint8_t ReadComponents(const VsInstruction& in, int s) {
  const VsSource& src = in.src[s];
  // Maps the lanes an instruction uses through the swizzle to the register components behind them.
  // For dp3 with a source r0.x the lanes 0, 1 and 2 all select x, so the mask is 1 and only r0.x
  // must have been written.
  auto via = [&](std::initializer_list<int> lanes) {
    uint8_t mask = 0;
    for (int lane : lanes) mask |= uint8_t(1 << src.Component(lane));
    return mask;
  };
  // The lanes listed must agree with what the interpreter's Evaluate takes from its sources; too
  // few would let an unwritten component through, too many would refuse valid programs.
  switch (in.opcode) {
    case VsOpcode::DP3: return via({0, 1, 2});
    case VsOpcode::DP4: return via({0, 1, 2, 3});
    case VsOpcode::RCP: case VsOpcode::RSQ: case VsOpcode::EXP: case VsOpcode::LOG:
    case VsOpcode::EXPP: case VsOpcode::LOGP:
      return via({3});
    case VsOpcode::LIT: return via({0, 1, 3});
    case VsOpcode::DST: return s == 0 ? via({1, 2}) : via({1, 3});
    case VsOpcode::M4x4: case VsOpcode::M4x3: return via({0, 1, 2, 3});
    case VsOpcode::M3x4: case VsOpcode::M3x3: case VsOpcode::M3x2: return via({0, 1, 2});
    // Here lane n of the result depends on lane n of the sources, so lanes that the write mask
    // drops are not read: mov r0.xy, r1 needs just r1.x and r1.y.
    default: {
      uint8_t mask = 0;
      for (int lane = 0; lane < 4; ++lane)
        if (in.dst.writeMask & (1 << lane)) mask |= uint8_t(1 << src.Component(lane));
      return mask;
    }
  }
}

class Assembler {
 public:
  VsAssembly Run(std::string_view text) {
    VsAssembly result;
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++lineNumber;
      std::string_view line = text.substr(start, end - start);
      if (auto f = Statement(line)) return Fail(lineNumber, f->column, f->message);
      if (end == text.size()) break;
      start = end + 1;
    }
    if (!haveVersion) return Fail(lineNumber, 1, "no version statement (vs.1.0 or vs.1.1)");
    if (positionWritten != VS::WRITEMASK_ALL)
      return Fail(lineNumber, 1, "oPos is not written in full (x, y, z and w)");
    result.program = program;
    result.tokens = EncodeVertexProgram(program);
    return result;
  }

 private:
  // Builds a fresh result, so tokens and program are empty on failure whatever had been collected.
  // The error text is never empty, and ok() depends on that.
  static VsAssembly Fail(int line, int column, const std::string& message) {
    VsAssembly r;
    r.line = line;
    r.column = column;
    r.error = "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " +
              message;
    return r;
  }

  std::optional<Failure> Statement(std::string_view line) {
    // npos is the largest size_t, so min picks the comment sign that comes first, and yields npos
    // only if neither is present. Cutting the tail leaves the columns of the remaining text
    // unchanged.
    size_t cut = std::min(line.find(';'), line.find("//"));
    if (cut != std::string_view::npos) line = line.substr(0, cut);
    LineParser p(line);
    if (p.AtEnd()) return std::nullopt;
    const int column = p.Column();
    if (!IsWordChar(p.Peek())) return Failure{column, std::string("unexpected '") + p.Peek() + "'"};
    std::string word = Lower(p.Word());
    if (word.rfind("vs.", 0) == 0) {
      if (haveVersion) return Failure{column, "the version is given twice"};
      if (word != "vs.1.0" && word != "vs.1.1")
        return Failure{column, "unsupported version '" + word + "' (vs.1.0 or vs.1.1)"};
      haveVersion = true;
      program.version = word == "vs.1.0" ? VS::VERSION_1_0 : VS::VERSION_1_1;
      if (!p.AtEnd()) return Failure{p.Column(), "unexpected '" + p.Rest() + "'"};
      return std::nullopt;
    }
    // Blank and comment lines have already returned, so they may stand before the version. An
    // instruction may not, because the rules for a0 depend on which version was given.
    if (!haveVersion) return Failure{column, "the program must start with vs.1.0 or vs.1.1"};
    const VsOpcodeInfo* info = FindVsOpcode(word);
    if (!info) return Failure{column, "unknown or unsupported instruction '" + word + "'"};
    // Added up from the opcode table, since an instruction need not cost one slot. A program that
    // uses exactly MAX_SLOTS still passes.
    slots += uint32_t(info->slots);
    if (slots > VS::MAX_SLOTS)
      return Failure{column, "the program needs more than 128 instruction slots"};

    const bool vs11 = program.version == VS::VERSION_1_1;
    VsInstruction in;
    in.opcode = info->opcode;
    in.hasDestination = info->opcode != VsOpcode::NOP;
    in.sourceCount = info->sources;
    // Entry 0 is the destination and entry s + 1 is source s. They are kept beside the instruction
    // because CheckRules needs their columns for its messages.
    std::array<Operand, 4> ops;
    if (in.hasDestination) {
      if (auto f = ParseOperand(p, vs11, true, &ops[0])) return f;
      if (auto f = MakeDestination(ops[0], in.opcode, &in.dst)) return f;
    }
    for (int s = 0; s < info->sources; ++s) {
      if (!p.Accept(',')) {
        p.SkipBlanks();
        return Failure{p.Column(), word + " takes " + std::to_string(info->sources) +
                                       (info->sources == 1 ? " source" : " sources") +
                                       ": expected ','"};
      }
      if (auto f = ParseOperand(p, vs11, false, &ops[s + 1])) return f;
      if (auto f = MakeSource(ops[s + 1], &in.src[s])) return f;
    }
    if (!p.AtEnd()) return Failure{p.Column(), "unexpected '" + p.Rest() + "'"};
    // Must run before the written state below is updated, or an instruction's own write would
    // count as a write made before its read. With r0 not yet written, add r0, r0, c1 has to fail.
    if (auto f = CheckRules(in, ops)) return f;

    if (in.dst.type == VsRegisterType::TEMP) tempWritten[in.dst.index] |= in.dst.writeMask;
    if (in.dst.type == VsRegisterType::ADDR) addressWritten = true;
    if (in.dst.type == VsRegisterType::RASTOUT && in.dst.index == VS::RASTOUT_POSITION)
      positionWritten |= in.dst.writeMask;
    program.instructions.push_back(in);
    return std::nullopt;
  }

  std::optional<Failure> CheckRules(const VsInstruction& in, const std::array<Operand, 4>& ops) {
    const VsOpcodeInfo* info = FindVsOpcode(in.opcode);
    if (info->matrixRows) {
      const VsSource& rows = in.src[1];
      const int column = ops[2].column;
      if (rows.type != VsRegisterType::CONST)
        return Failure{column, std::string(info->name) + " reads its matrix from constant registers"};
      if (rows.negate || rows.swizzle != VS::SWIZZLE_IDENTITY)
        return Failure{column, "the matrix of " + std::string(info->name) +
                                   " takes no swizzle or negation"};
      // The rows occupy consecutive constants from the given index. For m4x4, c92 gives 92 + 4 =
      // 96 and fits, while c93 gives 97 and is refused. With a0.x in the index the last row is not
      // known until run time, so the test is skipped.
      if (!rows.relative && rows.index + uint32_t(info->matrixRows) > VS::CONST_COUNT)
        return Failure{column, "the matrix rows run past c95"};
      // The macro stands for one dot product per row, so writing the first row into its own source
      // would change what the later rows read.
      if (in.dst.type == in.src[0].type && in.dst.index == in.src[0].index)
        return Failure{ops[0].column, "the destination of " + std::string(info->name) +
                                          " cannot be its first source"};
    }
    // The device reads one constant and one input register per instruction.
    std::optional<std::pair<uint32_t, bool>> constant;
    std::optional<uint32_t> input;
    for (int s = 0; s < in.sourceCount; ++s) {
      const VsSource& src = in.src[s];
      const int column = ops[s + 1].column;
      if (src.type == VsRegisterType::CONST) {
        // The pair compares index and relative use together: c4 read twice in one instruction
        // passes, but c4 beside c[a0.x + 4] counts as two registers.
        std::pair<uint32_t, bool> key{src.index, src.relative};
        if (constant && *constant != key)
          return Failure{column, "an instruction can read only one constant register"};
        constant = key;
        if (src.relative && !addressWritten)
          return Failure{column, "a0 is read before it is written"};
      }
      if (src.type == VsRegisterType::INPUT) {
        if (input && *input != src.index)
          return Failure{column, "an instruction can read only one input register"};
        input = src.index;
      }
      if (src.type == VsRegisterType::TEMP) {
        // Leaves the components that are read but not yet written. If r0 has only x and y, mov r1,
        // r0 gives 0xF & ~0x3 = 0xC, and the message names r0.zw.
        uint8_t missing = uint8_t(ReadComponents(in, s) & ~tempWritten[src.index]);
        if (missing) {
          std::string comps;
          for (int c = 0; c < 4; ++c)
            if (missing & (1 << c)) comps += "xyzw"[c];
          return Failure{column, "r" + std::to_string(src.index) + "." + comps +
                                     " is read before it is written"};
        }
      }
    }
    // In the mask bit 1 is y and bit 0 is x, so 0x2 is .y and 0x3 is .xy. A destination without a
    // suffix has the full mask and is refused too.
    if (in.opcode == VsOpcode::FRC && in.dst.writeMask != 0x2 && in.dst.writeMask != 0x3)
      return Failure{ops[0].column, "frc takes the write mask .y or .xy"};
    return std::nullopt;
  }

  VsProgram program;
  bool haveVersion = false;
  bool addressWritten = false;
  // Collects mask bits over the whole program, so oPos may be written in pieces: .xyz and then .w
  // give 7 | 8 = 15, the full mask.
  uint8_t positionWritten = 0;
  uint32_t slots = 0;
  // One mask per temporary, bit 0 for x to bit 3 for w. Bits are only ever added, so a component
  // once written stays readable to the end of the program.
  std::array<uint8_t, VS::TEMP_COUNT> tempWritten{};
};

}  // namespace

VsAssembly AssembleVertexProgram(std::string_view text) { return Assembler().Run(text); }

HRESULT AssembleVertexShader(const char* text, size_t length, std::vector<uint32_t>* tokens,
                             std::string* errors) {
  // Nothing is touched on this path, neither *tokens nor *errors. On a failed assembly *tokens is
  // cleared, so old tokens cannot be mistaken for a result; on success *errors keeps its former
  // content.
  if (!text || !tokens) return E_INVALIDARG;
  VsAssembly a = AssembleVertexProgram(std::string_view(text, length));
  if (!a.ok()) {
    if (errors) *errors = a.error;
    tokens->clear();
    return E_FAIL;
  }
  *tokens = std::move(a.tokens);
  return S_OK;
}

}  // namespace gfx
