// Fuzzes the settings' checks of stored values: a fake registry holds values
// of any type and size under the saver's key (the input says which names,
// types and bytes), then the settings are loaded from it. Whatever is
// stored, the sound levels are in their ranges and the texts terminated;
// saving them back and loading again gives the same table.
#include <cstring>
#include <string>

#include "settings/settings_store.h"
#include "tests/fakes/fake_registry.h"

namespace {
const char* const kPath = settings::kRegistryPath;
// The table's value names, one in other letter case (the store ignores
// case) and one the saver does not know.
constexpr size_t kNameCount = settings::kSettingCount + 2;
const char* NameAt(size_t i) {
  if (i < settings::kSettingCount) return settings::kSettings[i].valueName;
  return i == settings::kSettingCount ? "caustic lighting" : "Other";
}

void Init(settings::SettingsTable& t) { t = settings::DefaultSettingsTable(); }

bool Same(const settings::SettingsTable& a, const settings::SettingsTable& b) {
  for (size_t i = 0; i < settings::kSettingRowCount; ++i) {
    // Read-only rows are read and never written back.
    const bool saved = a.rows[i].kind != int32_t(settings::SettingKind::ReadOnlyText);
    if (a.rows[i].number != b.rows[i].number ||
        (saved && std::strcmp(a.rows[i].text, b.rows[i].text) != 0))
      return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fakes::FakeRegistry registry;
  // Records: name index, type (4 bytes), length, bytes.
  size_t i = 0;
  while (i + 6 <= size) {
    const char* name = NameAt(data[i] % kNameCount);
    uint32_t type;
    std::memcpy(&type, data + i + 1, 4);
    const size_t length = std::min<size_t>(data[i + 5], size - i - 6);
    registry.Put(kPath, name, type % 16 == 15 ? type : type % 12,
                 std::vector<uint8_t>(data + i + 6, data + i + 6 + length));
    i += 6 + length;
  }
  settings::SettingsTable table;
  Init(table);
  settings::SoundSettings sound;
  settings::LoadSettings(registry, kPath, table, sound, nullptr);
  for (const settings::SettingEntry& row : table.rows)
    if (std::memchr(row.text, 0, sizeof row.text) == nullptr) __builtin_trap();
  if (!settings::SpecOf(settings::Setting::DorodurSound).InRange(sound.volume) ||
      !settings::SpecOf(settings::Setting::SoundBalance).InRange(sound.balance))
    __builtin_trap();

  fakes::FakeRegistry again;
  settings::SaveSettings(again, kPath, table, sound, nullptr);
  settings::SettingsTable reloaded;
  Init(reloaded);
  settings::SoundSettings reloadedSound;
  settings::LoadSettings(again, kPath, reloaded, reloadedSound, nullptr);
  if (!Same(table, reloaded) || reloadedSound.volume != sound.volume ||
      reloadedSound.balance != sound.balance || reloadedSound.mute != sound.mute)
    __builtin_trap();
  if (registry.OpenKeyCount() != 0 || again.OpenKeyCount() != 0) __builtin_trap();
  return 0;
}
