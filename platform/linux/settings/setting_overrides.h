// The hack's setting options, as settings/settings_table.def names them
// (--speed N, --brightness N, --volume N, --balance N, --mute and --sound),
// also with one dash and as --name=N. They hold for one run: the registry
// wrapper below shows them in place of the stored values and never writes
// them. Pairs with os/registry.h.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/registry.h"

namespace linuxos {

// The values as the store holds them: volume and balance are level + 1.
struct SettingOverrides {
  std::optional<uint32_t> speed;       // Setting::DorodurSpeed
  std::optional<uint32_t> brightness;  // Setting::CausticLighting
  std::optional<uint32_t> volume;      // Setting::DorodurSound
  std::optional<uint32_t> balance;     // Setting::SoundBalance
  std::optional<uint32_t> mute;        // Setting::Mute
  bool Empty() const { return !speed && !brightness && !volume && !balance && !mute; }
};

// Takes the options above out of argv (argc shrinks, argv[argc] becomes
// null), leaving every other argument in its order; scanning stops at "--".
// A value out of range becomes the nearest valid one, with a line in
// warnings. A value that is not a number, or a missing one: false, and error
// ("unknown option ...") says which and why; argv is then left as it was.
bool ParseSettingOverrides(int& argc, char** argv, SettingOverrides* out, std::string* error,
                           std::vector<std::string>* warnings = nullptr);

// The store with the overrides laid over the saver's key: reads of an
// overridden value give the override, writes of one are dropped (and
// reported done), everything else goes to the store underneath.
class OverrideRegistry : public os::Registry {
 public:
  OverrideRegistry(os::Registry& inner, const SettingOverrides& overrides);
  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;

 private:
  long Wrap(os::RegRoot root, const char* path, long result, std::unique_ptr<os::RegistryKey>* out);

  os::Registry& inner_;
  SettingOverrides overrides_;
};

}  // namespace linuxos
