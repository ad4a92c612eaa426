/*
 * Wraps registry handles in key objects that close them when destroyed. Creating a key under a
 * root and creating one below an open key share one helper, while opening has its own path.
 * Results are Win32 error codes, with zero for success, and a key is handed out only then.
 */
#include "platform/win32/win32_registry.h"

#include <windows.h>

namespace win32 {

namespace {

HKEY RootKey(os::RegRoot root) {
  return root == os::RegRoot::ClassesRoot ? HKEY_CLASSES_ROOT : HKEY_CURRENT_USER;
}

// Declared ahead because Win32Key creates subkeys through it and it in turn makes Win32Key
// objects.
long CreateIn(HKEY parent, const char* path, std::unique_ptr<os::RegistryKey>* out);

class Win32Key : public os::RegistryKey {
 public:
  explicit Win32Key(HKEY key) : key_(key) {}
  ~Win32Key() override { Close(); }

  long Close() override {
    // Clearing the handle makes a second Close, such as the destructor's after an explicit one,
    // return success without touching the registry.
    if (!key_) return ERROR_SUCCESS;
    const LONG r = RegCloseKey(key_);
    key_ = nullptr;
    return r;
  }

  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    DWORD t = 0;
    // On entry the size is the buffer's capacity, on return the value's byte count. Passing null
    // data with a size asks for the length alone.
    DWORD n = size ? *size : 0;
    LONG r = RegQueryValueExA(key_, name, nullptr, type ? &t : nullptr, data, size ? &n : nullptr);
    if (type) *type = t;
    if (size) *size = n;
    return r;
  }
  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    // For string types the size must include the terminating zero.
    return RegSetValueExA(key_, name, 0, type, data, size);
  }
  long CreateSubKey(const char* name, std::unique_ptr<os::RegistryKey>* out) override {
    return CreateIn(key_, name, out);
  }

 private:
  HKEY key_;
};

long CreateIn(HKEY parent, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  HKEY key = nullptr;
  LONG r = RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  // On failure the caller's pointer keeps its old value.
  if (r == ERROR_SUCCESS) *out = std::make_unique<Win32Key>(key);
  return r;
}

}  // namespace

long Win32Registry::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return CreateIn(RootKey(root), path, out);
}

long Win32Registry::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  HKEY key = nullptr;
  LONG r = RegOpenKeyA(RootKey(root), path, &key);
  if (r == ERROR_SUCCESS) *out = std::make_unique<Win32Key>(key);
  return r;
}

}  // namespace win32
