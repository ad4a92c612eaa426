// Fuzzes the Linux settings file: the input is the file's bytes. Loading the
// settings from it never fails hard; the sound levels come out in range and
// the texts terminated; saving and loading again gives the same values; and
// a damaged file's bytes are kept beside it rather than lost.
#include <cstring>
#include <map>
#include <string>

#include "settings/settings_store.h"
#include "platform/linux/settings/settings_file.h"

namespace {

// The files in memory: a write to disk would cost a sync per input.
class MemoryStorage : public linuxos::SettingsStorage {
 public:
  void Lock(const std::string&) override {}
  void Unlock() override {}
  long Load(const std::string& path, size_t limit, std::string* text, int*) override {
    auto it = files.find(path);
    if (it == files.end()) return os::REG_FILE_NOT_FOUND;
    *text = it->second.substr(0, limit);
    return os::REG_OK;
  }
  long KeepDamaged(const std::string& path, const std::string&) override {
    files[path + ".damaged"] = files[path];
    return os::REG_OK;
  }
  long Replace(const std::string& path, const std::string& text) override {
    files[path] = text;
    return os::REG_OK;
  }
  std::map<std::string, std::string> files;
};

void Init(settings::SettingsTable& t) { t = settings::DefaultSettingsTable(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = "/settings/settings.ini", damaged = path + ".damaged";
  MemoryStorage storage;
  storage.files[path].assign(reinterpret_cast<const char*>(data), size);
  settings::SettingsTable table;
  Init(table);
  settings::SoundSettings sound;
  {
    linuxos::SettingsFile file(path, storage);
    settings::LoadSettings(file, settings::kRegistryPath, table, sound, nullptr);
    for (const settings::SettingEntry& row : table.rows)
      if (std::memchr(row.text, 0, sizeof row.text) == nullptr) __builtin_trap();
    if (!settings::SpecOf(settings::Setting::DorodurSound).InRange(sound.volume) ||
        !settings::SpecOf(settings::Setting::SoundBalance).InRange(sound.balance))
      __builtin_trap();
    settings::SaveSettings(file, settings::kRegistryPath, table, sound, nullptr);
    if (!file.LastWriteSucceeded()) __builtin_trap();
  }
  // Whatever the file held is either still readable in the new file or kept
  // whole beside it.
  const std::string original(reinterpret_cast<const char*>(data), size);
  auto kept = storage.files.find(damaged);
  if (kept != storage.files.end() && kept->second != original) __builtin_trap();

  settings::SettingsTable again;
  Init(again);
  settings::SoundSettings againSound;
  {
    linuxos::SettingsFile file(path, storage);
    settings::LoadSettings(file, settings::kRegistryPath, again, againSound, nullptr);
  }
  for (size_t i = 0; i < settings::kSettingRowCount; ++i) {
    // Read-only rows are read and never written back.
    const bool saved = table.rows[i].kind != int32_t(settings::SettingKind::ReadOnlyText);
    if (again.rows[i].number != table.rows[i].number ||
        (saved && std::strcmp(again.rows[i].text, table.rows[i].text) != 0))
      __builtin_trap();
  }
  if (againSound.volume != sound.volume || againSound.balance != sound.balance ||
      againSound.mute != sound.mute)
    __builtin_trap();
  return 0;
}
