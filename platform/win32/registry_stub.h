// A small Registry seam on the real registry (HKCU and HKCR through
// RegCreateKeyExA / RegOpenKeyA / RegQueryValueExA / RegSetValueExA), for the
// entry point until the settings back-end's Win32Registry takes its place.
#pragma once
#include "os/registry.h"

namespace win32 {

class RegistryStub : public os::Registry {
 public:
  long CreateKey(os::RegRoot root, const char* path,
                 std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path,
               std::unique_ptr<os::RegistryKey>* out) override;
};

}  // namespace win32
