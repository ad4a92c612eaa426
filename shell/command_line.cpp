#include "shell/command_line.h"

namespace shell {
namespace {

// The decimal number that starts at the first digit; 0 when there is none,
// and 0 when it is too large to be any window's handle.
intptr_t HandleAfter(const char* p) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  intptr_t v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    if (v > (INTPTR_MAX - digit) / 10) return 0;
    v = v * 10 + digit;
  }
  return v;
}

// The text after the program name.
RunRequest ParseSwitch(const char* p) {
  if (!*p) return {};
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return {};
  ++p;
  switch (*p) {
    case 'c': case 'C': return {SaverMode::Config, HandleAfter(p + 1)};
    case 'p': case 'P': return {SaverMode::Preview, HandleAfter(p + 1)};
    case 'a': case 'A': return {SaverMode::PasswordChange, HandleAfter(p + 1)};
    case 't': case 'T': return {SaverMode::Test, 0};
    default: return {SaverMode::Full, 0};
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
