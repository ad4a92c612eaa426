// The registry seam on the real registry: RegCreateKeyExA with
// KEY_ALL_ACCESS, RegOpenKeyA, RegQueryValueExA, RegSetValueExA. Pairs with
// os/registry.h; every result is Win32's own.
#pragma once
#include "os/registry.h"

namespace win32 {

class Win32Registry : public os::Registry {
 public:
  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
};

}  // namespace win32
