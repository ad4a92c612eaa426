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
constexpr long REG_INVALID_PARAMETER = 87;   // ERROR_INVALID_PARAMETER
constexpr long REG_MORE_DATA = 234;          // ERROR_MORE_DATA
// Why a write did not get to the store, as the Win32 codes a message names.
constexpr long REG_DISK_FULL = 112;          // ERROR_DISK_FULL
constexpr long REG_FILE_EXISTS = 80;         // ERROR_FILE_EXISTS: no free name left
constexpr long REG_FILE_TOO_LARGE = 223;     // ERROR_FILE_TOO_LARGE
constexpr long REG_NOT_A_FILE = 267;         // ERROR_DIRECTORY: a folder or device is in the way
constexpr long REG_CANT_WRITE = 1013;        // ERROR_CANTWRITE

class RegistryKey {
 public:
  // Closes the key unless Close() did.
  virtual ~RegistryKey() = default;
  // RegCloseKey. A store that writes when its last open key closes answers
  // with that write's result: a save learns here whether it got to the disk.
  // Once closed, the key takes no more calls.
  virtual long Close() = 0;
  // RegQueryValueExA: *size is the buffer size in, the value's size out;
  // REG_MORE_DATA (and nothing copied) when the buffer is too small.
  // type and data may be null.
  virtual long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) = 0;
  // RegSetValueExA.
  virtual long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) = 0;
  // RegCreateKeyExA (KEY_ALL_ACCESS) of a subkey of this key ("Screen 1").
  virtual long CreateSubKey(const char* name, std::unique_ptr<RegistryKey>* out) {
    return REG_FILE_NOT_FOUND;
  }
};

// RegQueryValueExA's answer for a stored value, for the stores that keep
// values themselves: the type and size always come back; the bytes only
// when they fit, else REG_MORE_DATA and the buffer untouched.
inline long AnswerQuery(uint32_t storedType, const uint8_t* stored, uint32_t storedSize,
                        uint32_t* type, uint8_t* data, uint32_t* size) {
  if (data && !size) return REG_INVALID_PARAMETER;
  if (type) *type = storedType;
  if (!size) return REG_OK;
  uint32_t room = *size;
  *size = storedSize;
  if (!data) return REG_OK;
  if (room < storedSize) return REG_MORE_DATA;
  for (uint32_t i = 0; i < storedSize; ++i) data[i] = stored[i];
  return REG_OK;
}

// A save goes on past a refused write, so that one refusal does not cost the
// other values; it reports the first.
inline void NoteRefusal(long* first, long result) {
  if (*first == REG_OK) *first = result;
}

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
