/*
 * Gives the portable-only build a store list holding just the in-memory fake.
 */
#include "tests/settings/registry_backends.h"

namespace settings_test {

std::vector<Backend> RegistryBackends() { return {{"Fake", MakeFakeStore}}; }

}  // namespace settings_test
