#include "shell/command_line.h"

namespace shell {
namespace {

int DigitValue(char c, int base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number that starts at the first digit, decimal or 0x hex as X tools
// print window ids; 0 when there is none, and 0 when it is too large to be
// any window's handle. *text gets the number as written.
intptr_t HandleAfter(const char* p, std::string* text) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  const char* start = p;
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && DigitValue(p[2], 16) >= 0) {
    base = 16;
    p += 2;
  }
  intptr_t v = 0;
  for (int digit; (digit = DigitValue(*p, base)) >= 0; ++p) {
    if (v > (INTPTR_MAX - digit) / base) return 0;
    v = v * base + digit;
  }
  text->assign(start, p);
  return v;
}

RunRequest WithHandle(SaverMode mode, const char* p) {
  RunRequest r{mode, 0, {}};
  r.parentWindow = HandleAfter(p, &r.parentText);
  return r;
}

// The text after the program name.
RunRequest ParseSwitch(const char* p) {
  if (!*p) return {};
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return {};
  ++p;
  switch (*p) {
    case 'c': case 'C': return WithHandle(SaverMode::Config, p + 1);
    case 'p': case 'P': return WithHandle(SaverMode::Preview, p + 1);
    case 'a': case 'A': return WithHandle(SaverMode::PasswordChange, p + 1);
    case 't': case 'T': return {SaverMode::Test, 0, {}};
    default: return {SaverMode::Full, 0, {}};
  }
}

}  // namespace

RunRequest ParseCommandLine(const char* line) {
  const char* p = line ? line : "";
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ') ++p;
    if (*p) ++p;
  }
  return ParseSwitch(p);
}

RunRequest ParseArguments(const std::vector<std::string>& arguments) {
  std::string text;
  for (size_t i = 0; i < arguments.size(); ++i) text += (i ? " " : "") + arguments[i];
  return ParseSwitch(text.c_str());
}

}  // namespace shell
