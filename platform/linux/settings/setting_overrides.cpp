/*
 * Turns command-line options into values for one run, then answers registry queries with them.
 * ParseSettingOverrides fills a SettingOverrides, OverrideRegistry takes a copy of it, and Wrap
 * puts an OverrideKey around the saver's key. Both halves share kFields: the parser goes through
 * it from option name to field, the key from registry value name to field. Parsing has to come
 * before the registry is built, because values parsed later do not reach its copy.
 */
#include "platform/linux/settings/setting_overrides.h"

#include <strings.h>

#include <cstring>
#include <vector>

#include "platform/linux/xscreensaver/option_number.h"
#include "settings/settings_store.h"

namespace linuxos {

namespace {

// Where each setting's option lands; the names, ranges and offsets are the
// settings table's.
struct OptionField {
  settings::Setting setting;
  std::optional<uint32_t> SettingOverrides::*field;
};

// A setting without a row here is neither recognised as an option nor overridden in the registry.
const OptionField kFields[] = {
    {settings::Setting::DorodurSpeed, &SettingOverrides::speed},
    {settings::Setting::CausticLighting, &SettingOverrides::brightness},
    {settings::Setting::DorodurSound, &SettingOverrides::volume},
    {settings::Setting::SoundBalance, &SettingOverrides::balance},
    {settings::Setting::Mute, &SettingOverrides::mute},
};

// "--name", "-name", "--name=V", "-name=V": the name, and the value if attached.
// (The value stays in argv: an optional string here draws a false
// maybe-uninitialized warning from gcc 12.)
bool SplitOption(const char* arg, std::string* name, const char** value) {
  if (arg[0] != '-') return false;
  const char* p = arg + (arg[1] == '-' ? 2 : 1);
  // A lone "-" has no name, so it stays an ordinary argument.
  if (!*p) return false;
  const char* eq = std::strchr(p, '=');
  *name = eq ? std::string(p, eq) : std::string(p);
  *value = eq ? eq + 1 : nullptr;
  return true;
}

// Value names match without regard to case. A null name has no override, so it goes on to the
// store underneath.
std::optional<uint32_t> OverrideFor(const SettingOverrides& o, const char* name) {
  if (!name) return {};
  for (const OptionField& f : kFields)
    if (strcasecmp(settings::ValueNameOf(f.setting), name) == 0) return o.*(f.field);
  return {};
}

// inner_ is null when the store could not open the key; values without an override then read as
// not found and writes of them are denied. overrides_ refers to the registry's own copy, so the
// OverrideRegistry must outlive its keys.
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
  // The subkey comes back unwrapped: overrides apply to the values of the saver's key itself.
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
  // Results gather in locals and reach argv, out and warnings only after the whole scan, so an
  // early return leaves all three untouched.
  SettingOverrides found;
  std::vector<std::string> adjusted;
  std::vector<char*> kept;
  int i = argc > 0 ? 1 : 0;
  if (argc > 0) kept.push_back(argv[0]);
  for (; i < argc; ++i) {
    const char* arg = argv[i];
    // i stays on "--", so the copy loop after the scan keeps it and everything behind it.
    if (std::strcmp(arg, "--") == 0) break;
    std::string name;
    const char* attached = nullptr;
    if (!SplitOption(arg, &name, &attached)) {
      kept.push_back(argv[i]);
      continue;
    }
    const std::string shown = std::string(arg[1] == '-' ? "--" : "-") + name;  // as the user wrote it
    const OptionField* field = nullptr;
    bool off = false;  // a switch's other option
    for (const OptionField& f : kFields) {
      const settings::SettingSpec& spec = settings::SpecOf(f.setting);
      if (name == spec.option || (spec.IsSwitch() && name == spec.offOption)) {
        field = &f;
        off = name != spec.option;
      }
    }
    if (!field) {
      kept.push_back(argv[i]);
      continue;
    }
    const settings::SettingSpec& spec = settings::SpecOf(field->setting);
    if (spec.IsSwitch()) {
      if (attached) {
        *error = "unknown option " + std::string(arg) + " (" + shown + " takes no value)";
        return false;
      }
      // A repeated option overwrites the earlier one, so the last on the command line wins.
      found.*(field->field) = uint32_t(off ? spec.low : spec.high);
      continue;
    }
    const uint32_t low = uint32_t(spec.OptionLow()), high = uint32_t(spec.OptionHigh());
    std::string range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    if (!attached) {
      if (i + 1 >= argc) {
        *error = "unknown option " + shown + " without its value (" + range + ")";
        return false;
      }
      // The next argument is taken as the value whatever it looks like, even one that starts with
      // a dash; ++i keeps the scan from seeing it again.
      attached = argv[++i];
    }
    const std::string value = attached;
    // Out of range: the nearest valid value and a warning; not a number: refused.
    std::optional<OptionNumber> n = ReadOptionNumber(value, low, high);
    if (!n) {
      *error = "unknown option " + shown + " \"" + value + "\" (" + range + ")";
      return false;
    }
    if (n->adjusted)
      adjusted.push_back(AdjustedWarning(shown, value, low, high, n->value));
    // The range check uses the user's scale, and the offset then gives the stored one: with an
    // offset of 1, a volume of 5 is stored as 6.
    found.*(field->field) = uint32_t(n->value) + uint32_t(spec.optionOffset);
  }
  for (; i < argc; ++i) kept.push_back(argv[i]);
  for (size_t k = 0; k < kept.size(); ++k) argv[k] = kept[k];
  argc = static_cast<int>(kept.size());
  // kept never holds more than the old argc entries, so this index is at most the slot of argv's
  // original terminating null.
  argv[argc] = nullptr;
  *out = found;
  if (warnings) warnings->insert(warnings->end(), adjusted.begin(), adjusted.end());
  return true;
}

OverrideRegistry::OverrideRegistry(os::Registry& inner, const SettingOverrides& overrides)
    : inner_(inner), overrides_(overrides) {}

long OverrideRegistry::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  // The inner call is an argument, so it has filled out before Wrap looks at it.
  return Wrap(root, path, inner_.CreateKey(root, path, out), out);
}

long OverrideRegistry::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  return Wrap(root, path, inner_.OpenKey(root, path, out), out);
}

long OverrideRegistry::Wrap(os::RegRoot root, const char* path, long result, std::unique_ptr<os::RegistryKey>* out) {
  // With nothing overridden, or for another root or path, the store's key and result code pass
  // through unchanged.
  if (overrides_.Empty() || root != os::RegRoot::CurrentUser || !path || strcasecmp(path, settings::kRegistryPath) != 0)
    return result;
  // Even a store that cannot open the key gets the run's values.
  std::unique_ptr<os::RegistryKey> inner = result == os::REG_OK ? std::move(*out) : nullptr;
  *out = std::make_unique<OverrideKey>(std::move(inner), overrides_);
  return os::REG_OK;
}

}  // namespace linuxos
