#include "platform/linux/settings/setting_overrides.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/linux/xscreensaver/option_number.h"
#include "settings/settings_store.h"

namespace linuxos {

namespace {

struct NumberOption {
  const char* name;
  uint32_t low, high;
  uint32_t offset;  // added to the number to give the stored value
  std::optional<uint32_t> SettingOverrides::*field;
};

const NumberOption kNumbers[] = {
    {"speed", 1, 9, 0, &SettingOverrides::speed},
    {"brightness", 1, 9, 0, &SettingOverrides::brightness},
    {"volume", 0, 100, 1, &SettingOverrides::volume},
    {"balance", 0, 100, 1, &SettingOverrides::balance},
};

// "--name", "-name", "--name=V", "-name=V": the name, and the value if attached.
// (The value stays in argv: an optional string here draws a false
// maybe-uninitialized warning from gcc 12.)
bool SplitOption(const char* arg, std::string* name, const char** value) {
  if (arg[0] != '-') return false;
  const char* p = arg + (arg[1] == '-' ? 2 : 1);
  if (!*p) return false;
  const char* eq = std::strchr(p, '=');
  *name = eq ? std::string(p, eq) : std::string(p);
  *value = eq ? eq + 1 : nullptr;
  return true;
}

std::optional<uint32_t> OverrideFor(const SettingOverrides& o, const char* name) {
  if (!name) return {};
  struct Named {
    const char* valueName;
    const std::optional<uint32_t>& value;
  };
  const Named names[] = {{"Dorodur Speed", o.speed},
                         {"Caustic Lighting", o.brightness},
                         {"Dorodur Sound", o.volume},
                         {"Sound Balance", o.balance},
                         {"Mute", o.mute}};
  for (const Named& n : names)
    if (strcasecmp(n.valueName, name) == 0) return n.value;
  return {};
}

class OverrideKey : public os::RegistryKey {
 public:
  OverrideKey(std::unique_ptr<os::RegistryKey> inner, const SettingOverrides& overrides)
      : inner_(std::move(inner)), overrides_(overrides) {}

  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    if (auto v = OverrideFor(overrides_, name)) {
      uint32_t value = *v;
      return os::AnswerQuery(os::RegType::DWORD, reinterpret_cast<const uint8_t*>(&value), 4, type, data, size);
    }
    return inner_ ? inner_->QueryValue(name, type, data, size) : os::REG_FILE_NOT_FOUND;
  }
  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    if (OverrideFor(overrides_, name)) return os::REG_OK;  // this run's value, not the user's
    return inner_ ? inner_->SetValue(name, type, data, size) : os::REG_ACCESS_DENIED;
  }
  long CreateSubKey(const char* name, std::unique_ptr<os::RegistryKey>* out) override {
    return inner_ ? inner_->CreateSubKey(name, out) : os::REG_ACCESS_DENIED;
  }
  long Close() override { return inner_ ? inner_->Close() : os::REG_OK; }

 private:
  std::unique_ptr<os::RegistryKey> inner_;
  const SettingOverrides& overrides_;
};

}  // namespace

bool ParseSettingOverrides(int& argc, char** argv, SettingOverrides* out, std::string* error,
                           std::vector<std::string>* warnings) {
  SettingOverrides found;
  std::vector<std::string> adjusted;
  std::vector<char*> kept;
  int i = argc > 0 ? 1 : 0;
  if (argc > 0) kept.push_back(argv[0]);
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    std::string name;
    const char* attached = nullptr;
    if (!SplitOption(arg, &name, &attached)) {
      kept.push_back(argv[i]);
      continue;
    }
    const std::string shown = std::string(arg[1] == '-' ? "--" : "-") + name;  // as the user wrote it
    if (name == "mute" || name == "sound") {
      if (attached) {
        *error = "unknown option " + std::string(arg) + " (" + shown + " takes no value)";
        return false;
      }
      found.mute = name == "mute" ? 1u : 0u;
      continue;
    }
    const NumberOption* option = nullptr;
    for (const NumberOption& o : kNumbers)
      if (name == o.name) option = &o;
    if (!option) {
      kept.push_back(argv[i]);
      continue;
    }
    std::string range = "a whole number from " + std::to_string(option->low) + " to " + std::to_string(option->high);
    if (!attached) {
      if (i + 1 >= argc) {
        *error = "unknown option " + shown + " without its value (" + range + ")";
        return false;
      }
      attached = argv[++i];
    }
    const std::string value = attached;
    // Out of range: the nearest valid value and a warning; not a number: refused.
    std::optional<OptionNumber> n = ReadOptionNumber(value, option->low, option->high);
    if (!n) {
      *error = "unknown option " + shown + " \"" + value + "\" (" + range + ")";
      return false;
    }
    if (n->adjusted)
      adjusted.push_back(AdjustedWarning(shown, value, option->low, option->high, n->value));
    found.*(option->field) = uint32_t(n->value) + option->offset;
  }
  for (; i < argc; ++i) kept.push_back(argv[i]);
  for (size_t k = 0; k < kept.size(); ++k) argv[k] = kept[k];
  argc = static_cast<int>(kept.size());
  argv[argc] = nullptr;
  *out = found;
  if (warnings) warnings->insert(warnings->end(), adjusted.begin(), adjusted.end());
  return true;
}

OverrideRegistry::OverrideRegistry(os::Registry& inner, const SettingOverrides& overrides)
    : inner_(inner), overrides_(overrides) {}

long OverrideRegistry::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return Wrap(root, path, inner_.CreateKey(root, path, out), out);
}

long OverrideRegistry::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return Wrap(root, path, inner_.OpenKey(root, path, out), out);
}

long OverrideRegistry::Wrap(os::RegRoot root, const char* path, long result, std::unique_ptr<os::RegistryKey>* out) {
  if (overrides_.Empty() || root != os::RegRoot::CurrentUser || !path || strcasecmp(path, settings::kRegistryPath) != 0)
    return result;
  // Even a store that cannot open the key gets the run's values.
  std::unique_ptr<os::RegistryKey> inner = result == os::REG_OK ? std::move(*out) : nullptr;
  *out = std::make_unique<OverrideKey>(std::move(inner), overrides_);
  return os::REG_OK;
}

}  // namespace linuxos
