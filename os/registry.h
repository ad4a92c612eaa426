// The settings store seam, shaped like the registry calls the saver makes
// (RegCreateKeyEx/RegOpenKey, RegQueryValueEx, RegSetValueEx): the Windows
// back-end is the real registry, the Linux back-end a settings file with the
// same keys, value names and types, tests a fake in memory.
#pragma once
#include <cstdint>
#include <memory>

namespace os {

enum class RegRoot : uint32_t { CurrentUser = 0, ClassesRoot = 1 };

// Registry value types and result codes, with the Win32 numbers.
namespace RegType {
constexpr uint32_t NONE = 0, SZ = 1, BINARY = 3, DWORD = 4;
}
constexpr long REG_OK = 0;                   // ERROR_SUCCESS
constexpr long REG_FILE_NOT_FOUND = 2;       // ERROR_FILE_NOT_FOUND
constexpr long REG_ACCESS_DENIED = 5;        // ERROR_ACCESS_DENIED
constexpr long REG_MORE_DATA = 234;          // ERROR_MORE_DATA

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;  // closing the key
  // RegQueryValueExA: *size is the buffer size in, the value's size out;
  // REG_MORE_DATA (and nothing copied) when the buffer is too small.
  // type and data may be null.
  virtual long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) = 0;
  // RegSetValueExA.
  virtual long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // RegCreateKeyExA with KEY_ALL_ACCESS: opens, creating it when missing.
  // The path uses backslashes ("Software\\...\\Screen 1").
  virtual long CreateKey(RegRoot root, const char* path, std::unique_ptr<RegistryKey>* out) = 0;
  // RegOpenKey: opens an existing key.
  virtual long OpenKey(RegRoot root, const char* path, std::unique_ptr<RegistryKey>* out) = 0;
};

}  // namespace os
