// FakeRegistry: the registry seam in memory for tests. Keys and value names
// match without regard to case, as the registry's do; values keep any type
// and size a test gives them; every call is logged in order, and a test can
// make key creation fail.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "os/registry.h"

namespace fakes {

struct StoredValue {
  uint32_t type = 0;
  std::vector<uint8_t> data;
};

class FakeRegistry : public os::Registry {
 public:
  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;

  // Test set-up and inspection; paths are under HKEY_CURRENT_USER unless a root is given.
  void Put(const std::string& path, const std::string& name, uint32_t type, std::vector<uint8_t> data);
  void PutDword(const std::string& path, const std::string& name, uint32_t value);
  void PutString(const std::string& path, const std::string& name, const std::string& text);  // with terminator
  void PutBinary(const std::string& path, const std::string& name, const void* data, size_t size);
  bool HasKey(const std::string& path, os::RegRoot root = os::RegRoot::CurrentUser) const;
  const StoredValue* Find(const std::string& path, const std::string& name) const;
  size_t ValueCount(const std::string& path) const;
  bool HasValue(const std::string& path, const std::string& name) const { return Find(path, name) != nullptr; }
  uint32_t Dword(const std::string& path, const std::string& name) const;  // 0xDEADBEEF unless 4 bytes
  std::vector<uint8_t> Bytes(const std::string& path, const std::string& name) const;  // empty if none
  size_t WriteCount() const;  // SetValue calls so far
  int OpenKeyCount() const { return openKeys_; }

  // "CreateKey PATH", "OpenKey PATH", "CreateSubKey PATH", "Query NAME", "Set NAME",
  // "Close PATH"; a test may append its own entries in between.
  std::vector<std::string> log;
  bool failCreate = false;
  std::set<std::string> failingPaths;  // CreateKey and OpenKey of these paths are denied
  std::map<std::string, long> failingValues;  // SetValue of these names answers the code, storing nothing
  long closeResult = os::REG_OK;  // what every Close answers (a store that writes at the last close)

 private:
  friend class FakeRegistryKey;
  using Values = std::map<std::string, std::pair<std::string, StoredValue>>;  // lower name -> (name, value)
  static std::string KeyName(os::RegRoot root, const std::string& path);
  long Open(const std::string& key, const std::string& path, bool create, const char* verb, std::unique_ptr<os::RegistryKey>* out);

  std::map<std::string, Values> keys_;  // lower-case "root\path"
  int openKeys_ = 0;
};

}  // namespace fakes
