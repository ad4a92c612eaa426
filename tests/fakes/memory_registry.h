// MemoryRegistry: the registry seam in memory. Keys are full paths under a
// root; values keep their type and bytes; key creation can be made to fail
// for a path, and every write is logged.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/registry.h"

namespace fakes {

struct RegValue {
  uint32_t type = 0;
  std::vector<uint8_t> bytes;
};

class MemoryRegistry : public os::Registry {
 public:
  using Values = std::map<std::string, RegValue>;
  std::map<std::pair<os::RegRoot, std::string>, Values> keys;
  std::set<std::string> failingPaths;  // CreateKey and OpenKey fail here
  std::vector<std::string> writes;     // "path|name"

  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;

  // Test helpers (HKEY_CURRENT_USER).
  void SetDword(const std::string& path, const std::string& name, uint32_t value);
  void SetBinary(const std::string& path, const std::string& name, const void* data, size_t size);
  bool HasValue(const std::string& path, const std::string& name) const;
  uint32_t Dword(const std::string& path, const std::string& name) const;  // 0xDEADBEEF if none
  std::vector<uint8_t> Bytes(const std::string& path, const std::string& name) const;
};

}  // namespace fakes
