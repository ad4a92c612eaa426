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

}  // namespace

SaverMode ParseArguments(const char* line, intptr_t* parentWindow) {
  *parentWindow = 0;
  const char* p = line ? line : "";
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != ' ') ++p;
    if (*p) ++p;
  }
  if (!*p) return SaverMode::Config;
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return SaverMode::Config;
  ++p;
  switch (*p) {
    case 'c': case 'C': *parentWindow = HandleAfter(p + 1); return SaverMode::Config;
    case 'p': case 'P': *parentWindow = HandleAfter(p + 1); return SaverMode::Preview;
    case 'a': case 'A': *parentWindow = HandleAfter(p + 1); return SaverMode::PasswordChange;
    case 't': case 'T': return SaverMode::Test;
    default: return SaverMode::Full;
  }
}

}  // namespace shell
