/*
 * Supplies the stores the registry settings tests run against on Windows: a fake one and the real
 * registry, each made by a factory so that a test can start with a fresh store.
 */
#include "tests/settings/registry_backends.h"

#include <windows.h>

#include <string>

#include "platform/win32/win32_registry.h"

namespace settings_test {

namespace {

// A key of its own under HKEY_CURRENT_USER, deleted with its subkeys afterwards.
class RegistryStore : public StoreUnderTest {
 public:
  RegistryStore() {
    static int serial = 0;
    // The process id separates test programs running at once, the counter separates stores within
    // one: 4120-1, then 4120-2.
    base_ = "Software\\Marevia Tests\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
  }
  ~RegistryStore() override { RegDeleteTreeA(HKEY_CURRENT_USER, base_.c_str()); }
  os::Registry& Registry() override { return registry_; }
  std::string Base() const override { return base_; }

 private:
  std::string base_;
  win32::Win32Registry registry_;
};

std::unique_ptr<StoreUnderTest> MakeRegistryStore() { return std::make_unique<RegistryStore>(); }

}  // namespace

std::vector<Backend> RegistryBackends() { return {{"Fake", MakeFakeStore}, {"Registry", MakeRegistryStore}}; }

}  // namespace settings_test
