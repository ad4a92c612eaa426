/*
 * Keeps registry contents in nested maps: a lower-cased root and path leads to a key's values,
 * each filed under its lower-cased name beside the name as given. CreateKey, OpenKey and
 * CreateSubKey all go through Open, which logs the call, settles success or failure and hands out
 * a FakeRegistryKey. That handle finds its values by key name at each call and reports to the
 * registry's log and open count, so it must not outlive the registry. The Put helpers and the
 * inspection methods work on the maps directly, without a log entry or a failure switch.
 */
#include "tests/fakes/fake_registry.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace fakes {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 0x7F can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

class FakeRegistryKey : public os::RegistryKey {
 public:
  FakeRegistryKey(FakeRegistry* owner, std::string key, std::string path)
      : owner_(owner), key_(std::move(key)), path_(std::move(path)) {
    ++owner_->openKeys_;
  }
  ~FakeRegistryKey() override { Close(); }
  // Runs again from the destructor after an explicit Close; closed_ makes that second run silent,
  // so each handle is logged and uncounted once.
  long Close() override {
    if (closed_) return os::REG_OK;
    closed_ = true;
    --owner_->openKeys_;
    owner_->log.push_back("Close " + path_);
    // The key already counts as closed here, so even a failing closeResult leaves no open handle
    // behind.
    return owner_->closeResult;
  }
  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    owner_->log.push_back(std::string("Query ") + name);
    auto& values = owner_->keys_[key_];
    auto it = values.find(Lower(name));
    if (it == values.end()) return os::REG_FILE_NOT_FOUND;
    const StoredValue& v = it->second.second;
    return os::AnswerQuery(v.type, v.data.data(), static_cast<uint32_t>(v.data.size()), type, data, size);
  }
  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    // Logged before the checks below, so WriteCount includes writes that are refused.
    owner_->log.push_back(std::string("Set ") + name);
    if (size && !data) return os::REG_INVALID_PARAMETER;
    // Matched on the name exactly as passed, before it is lower-cased for storage.
    auto refused = owner_->failingValues.find(name);
    if (refused != owner_->failingValues.end()) return refused->second;
    StoredValue v{type, std::vector<uint8_t>(data, data + size)};
    owner_->keys_[key_][Lower(name)] = {name, std::move(v)};
    return os::REG_OK;
  }
  long CreateSubKey(const char* name, std::unique_ptr<os::RegistryKey>* out) override {
    // key_ already carries the root prefix and is lower-case; path_ keeps the caller's spelling
    // for the log. This route meets failCreate in Open but not failingPaths.
    return owner_->Open(key_ + "\\" + Lower(name), path_ + "\\" + name, true, "CreateSubKey", out);
  }

 private:
  FakeRegistry* owner_;
  std::string key_;
  std::string path_;
  bool closed_ = false;
};

std::string FakeRegistry::KeyName(os::RegRoot root, const std::string& path) {
  // CurrentUser with "Software\Foo" gives "hkcu\software\foo". Both prefixes are five characters
  // long, and the parent loop in Open starts its search at index 5 for that reason.
  return (root == os::RegRoot::CurrentUser ? "hkcu\\" : "hkcr\\") + Lower(path);
}

long FakeRegistry::Open(const std::string& key, const std::string& path, bool create, const char* verb,
                        std::unique_ptr<os::RegistryKey>* out) {
  log.push_back(std::string(verb) + " " + path);
  if (create && failCreate) return os::REG_ACCESS_DENIED;
  if (!create && !keys_.count(key)) return os::REG_FILE_NOT_FOUND;
  // Adds an empty key or leaves an existing one with its values. For "hkcu\a\b\c" the loop below
  // then finds the backslashes after "a" and "b" and adds "hkcu\a" and "hkcu\a\b".
  keys_[key];
  // A created key creates its parents, as the registry does.
  for (size_t at = key.find('\\', 5); at != std::string::npos; at = key.find('\\', at + 1))
    keys_[key.substr(0, at)];
  *out = std::make_unique<FakeRegistryKey>(this, key, path);
  return os::REG_OK;
}

long FakeRegistry::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  // A denied path returns before Open, so it leaves no log entry.
  if (failingPaths.count(path)) return os::REG_ACCESS_DENIED;
  return Open(KeyName(root, path), path, true, "CreateKey", out);
}

long FakeRegistry::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  if (failingPaths.count(path)) return os::REG_ACCESS_DENIED;
  return Open(KeyName(root, path), path, false, "OpenKey", out);
}

void FakeRegistry::Put(const std::string& path, const std::string& name, uint32_t type,
                       std::vector<uint8_t> data) {
  // Replaces an earlier value of the same name in whatever case. It adds the key itself if needed,
  // but not its parents as Open does.
  keys_[KeyName(os::RegRoot::CurrentUser, path)][Lower(name)] = {name, StoredValue{type, std::move(data)}};
}

void FakeRegistry::PutDword(const std::string& path, const std::string& name, uint32_t value) {
  std::vector<uint8_t> bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  Put(path, name, os::RegType::DWORD, std::move(bytes));
}

void FakeRegistry::PutString(const std::string& path, const std::string& name, const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The stored size counts the terminator: "ab" takes 3 bytes.
  bytes.push_back(0);
  Put(path, name, os::RegType::SZ, std::move(bytes));
}

void FakeRegistry::PutBinary(const std::string& path, const std::string& name, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  Put(path, name, os::RegType::BINARY, std::vector<uint8_t>(p, p + size));
}

uint32_t FakeRegistry::Dword(const std::string& path, const std::string& name) const {
  const StoredValue* v = Find(path, name);
  // Only the size is tested, not the type, so a 4-byte binary value reads as a number too.
  if (!v || v->data.size() != 4) return 0xDEADBEEF;
  uint32_t value;
  std::memcpy(&value, v->data.data(), 4);
  return value;
}

std::vector<uint8_t> FakeRegistry::Bytes(const std::string& path, const std::string& name) const {
  const StoredValue* v = Find(path, name);
  return v ? v->data : std::vector<uint8_t>{};
}

size_t FakeRegistry::WriteCount() const {
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  return size_t(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("Set ", 0) == 0; }));
}

bool FakeRegistry::HasKey(const std::string& path, os::RegRoot root) const {
  return keys_.count(KeyName(root, path)) != 0;
}

// The pointer stays good while other keys and values are added, since std::map does not move its
// nodes; a later write to the same value shows through it.
const StoredValue* FakeRegistry::Find(const std::string& path, const std::string& name) const {
  auto key = keys_.find(KeyName(os::RegRoot::CurrentUser, path));
  if (key == keys_.end()) return nullptr;
  auto it = key->second.find(Lower(name));
  return it == key->second.end() ? nullptr : &it->second.second;
}

size_t FakeRegistry::ValueCount(const std::string& path) const {
  auto key = keys_.find(KeyName(os::RegRoot::CurrentUser, path));
  // A missing key and an empty one both give 0; HasKey tells them apart.
  return key == keys_.end() ? 0 : key->second.size();
}

}  // namespace fakes
