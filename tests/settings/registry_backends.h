// The registry-style stores the contract test runs against: the fake on
// every build, and the build's own store (the registry, the settings file).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "os/registry.h"

namespace settings_test {

class StoreUnderTest {
 public:
  virtual ~StoreUnderTest() = default;
  virtual os::Registry& Registry() = 0;
  virtual std::string Base() const = 0;  // a key path under HKEY_CURRENT_USER the test owns
};

struct Backend {
  const char* name;
  std::unique_ptr<StoreUnderTest> (*make)();
};

// Defined once per build, in the folder of that build's back-end tests.
std::vector<Backend> RegistryBackends();

// The fake, for every build's list.
std::unique_ptr<StoreUnderTest> MakeFakeStore();

}  // namespace settings_test
