/*
 * Reads the run mode from a command line: it steps past the program name and judges the single
 * letter after the first "/" or "-".
 */
#include "platform/win32/arguments.h"

namespace win32 {
namespace {

// The decimal number starting at the first digit; 0 without one. Wraps
// instead of overflowing on absurd lengths.
intptr_t WindowNumber(const char* p) {
  while (*p && !(*p >= '0' && *p <= '9')) ++p;
  uintptr_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + uintptr_t(*p - '0');
  return intptr_t(value);
}

}  // namespace

SaverMode ParseArguments(const char* line, intptr_t* parentWindow) {
  *parentWindow = 0;
  const char* p = line ? line : "";
  // A quoted program path may hold spaces and dashes, so it is skipped up to its closing quote.
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
  } else {
    while (*p && *p != ' ') ++p;
  }
  if (*p) ++p;
  if (!*p) return SaverMode::Config;
  while (*p && *p != '/' && *p != '-') ++p;
  if (!*p) return SaverMode::Config;
  ++p;
  switch (*p) {
    case 'c':
    case 'C':
      *parentWindow = WindowNumber(p + 1);
      return SaverMode::Config;
    case 'p':
    case 'P':
      *parentWindow = WindowNumber(p + 1);
      return SaverMode::Preview;
    case 'a':
    case 'A':
      *parentWindow = WindowNumber(p + 1);
      return SaverMode::PasswordChange;
    case 't':
    case 'T':
      return SaverMode::Test;
    // Any other letter lands here, as does a lone "/" at the end.
    default:
      return SaverMode::Full;
  }
}

}  // namespace win32
