/*
 * Serves registry keys straight from the public keys map, found by root and full path exactly as
 * spelled, so case matters. CreateKey and OpenKey consult failingPaths first, then hand out a
 * MemoryKey that points at the key's values inside the map, so a write through one handle shows at
 * once to other handles and to the helpers. A handle must not outlive the registry or the removal
 * of its key from the map. Only writes through a handle are logged; SetDword and SetBinary are
 * not.
 */
#include "tests/fakes/memory_registry.h"

#include <cstring>

namespace fakes {
namespace {

class MemoryKey : public os::RegistryKey {
 public:
  // The values pointer survives the adding of other keys because std::map keeps its nodes in
  // place.
  MemoryKey(MemoryRegistry* owner, std::string path, MemoryRegistry::Values* values)
      : owner_(owner), path_(std::move(path)), values_(values) {}

  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    auto it = values_->find(name);
    if (it == values_->end()) return os::REG_FILE_NOT_FOUND;
    const RegValue& v = it->second;
    if (type) *type = v.type;
    // Null data asks for type and size only and succeeds.
    if (data) {
      // A short buffer gets the needed size and no bytes: a 4-byte value read with *size 2 sets
      // *size to 4 and answers REG_MORE_DATA. The type has been filled in by then.
      if (!size || *size < v.bytes.size()) {
        if (size) *size = uint32_t(v.bytes.size());
        return os::REG_MORE_DATA;
      }
      // An empty vector may have a null data pointer, which memcpy does not allow even for zero
      // bytes.
      if (!v.bytes.empty()) std::memcpy(data, v.bytes.data(), v.bytes.size());
    }
    if (size) *size = uint32_t(v.bytes.size());
    return os::REG_OK;
  }

  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    (*values_)[name] = RegValue{type, std::vector<uint8_t>(data, data + size)};
    owner_->writes.push_back(path_ + "|" + name);
    return os::REG_OK;
  }

 private:
  MemoryRegistry* owner_;
  std::string path_;
  MemoryRegistry::Values* values_;
};

}  // namespace

long MemoryRegistry::CreateKey(os::RegRoot root, const char* path,
                               std::unique_ptr<os::RegistryKey>* out) {
  if (failingPaths.count(path)) return os::REG_ACCESS_DENIED;
  // Adds an empty key when there is none and keeps the values of an existing one. Parent paths get
  // no entry.
  Values& values = keys[{root, path}];
  *out = std::make_unique<MemoryKey>(this, path, &values);
  return os::REG_OK;
}

long MemoryRegistry::OpenKey(os::RegRoot root, const char* path,
                             std::unique_ptr<os::RegistryKey>* out) {
  if (failingPaths.count(path)) return os::REG_ACCESS_DENIED;
  // find rather than [], so a failed open does not create the key.
  auto it = keys.find({root, path});
  if (it == keys.end()) return os::REG_FILE_NOT_FOUND;
  *out = std::make_unique<MemoryKey>(this, path, &it->second);
  return os::REG_OK;
}

void MemoryRegistry::SetDword(const std::string& path, const std::string& name, uint32_t value) {
  SetBinary(path, name, &value, 4);
  // Must follow SetBinary, which replaces the whole value and marks it BINARY.
  keys[{os::RegRoot::CurrentUser, path}][name].type = os::RegType::DWORD;
}

void MemoryRegistry::SetBinary(const std::string& path, const std::string& name, const void* data,
                               size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  keys[{os::RegRoot::CurrentUser, path}][name] =
      RegValue{os::RegType::BINARY, std::vector<uint8_t>(p, p + size)};
}

bool MemoryRegistry::HasValue(const std::string& path, const std::string& name) const {
  auto it = keys.find({os::RegRoot::CurrentUser, path});
  return it != keys.end() && it->second.count(name);
}

uint32_t MemoryRegistry::Dword(const std::string& path, const std::string& name) const {
  auto it = keys.find({os::RegRoot::CurrentUser, path});
  if (it == keys.end()) return 0xDEADBEEF;
  auto v = it->second.find(name);
  // The size test keeps the memcpy below inside the stored bytes; the type is not looked at.
  if (v == it->second.end() || v->second.bytes.size() != 4) return 0xDEADBEEF;
  uint32_t value;
  std::memcpy(&value, v->second.bytes.data(), 4);
  return value;
}

std::vector<uint8_t> MemoryRegistry::Bytes(const std::string& path, const std::string& name) const {
  auto it = keys.find({os::RegRoot::CurrentUser, path});
  // A missing key, a missing value and an empty value all give an empty vector; HasValue separates
  // the last from the others.
  if (it == keys.end()) return {};
  auto v = it->second.find(name);
  return v == it->second.end() ? std::vector<uint8_t>{} : v->second.bytes;
}

}  // namespace fakes
