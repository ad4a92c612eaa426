/*
 * Opens or creates registry keys and wraps each handle in a StubKey, which closes it on
 * destruction. Win32 error codes are passed back unchanged, so ERROR_SUCCESS (0) means success.
 */
#include "platform/win32/registry_stub.h"

#include "platform/win32/win32_api.h"

namespace win32 {

namespace {

HKEY Root(os::RegRoot root) {
  // Any root other than ClassesRoot ends up under the current user.
  return root == os::RegRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

class StubKey : public os::RegistryKey {
 public:
  // Takes ownership of an open key.
  explicit StubKey(HKEY key) : key_(key) {}
  ~StubKey() override { RegCloseKey(key_); }
  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    // The size goes in as the buffer's capacity and comes back as the API left it, even on
    // failure; with ERROR_MORE_DATA that is the size needed.
    DWORD t = 0, n = size ? *size : 0;
    LONG result = RegQueryValueExA(key_, name, nullptr, &t, data, size ? &n : nullptr);
    if (type) *type = t;
    if (size) *size = n;
    return result;
  }
  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    return RegSetValueExA(key_, name, 0, type, data, size);
  }

 private:
  HKEY key_;
};

}  // namespace

long RegistryStub::CreateKey(os::RegRoot root, const char* path,
                             std::unique_ptr<os::RegistryKey>* out) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyExA(Root(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // On failure *out keeps its former value.
  if (result == ERROR_SUCCESS) *out = std::make_unique<StubKey>(key);
  return result;
}

long RegistryStub::OpenKey(os::RegRoot root, const char* path,
                           std::unique_ptr<os::RegistryKey>* out) {
  HKEY key = nullptr;
  LONG result = RegOpenKeyA(Root(root), path, &key);
  if (result == ERROR_SUCCESS) *out = std::make_unique<StubKey>(key);
  return result;
}

}  // namespace win32
