/*
 * Fills rows of the settings table with defaults and hands the application's registry key to a
 * ScreenSettingsIO object for loading or saving. The table passes through loading and saving
 * untouched, so its rows keep what the two Init functions wrote. Loading also puts the sound
 * volume in order before it looks at the registry.
 */
#include "app/settings_stub.h"

#include <cstdio>
#include <memory>

namespace app::settings_stub {

void InitNumberSetting(SettingsTable& t, int index, int32_t number, int32_t control,
                       const char* valueName, SettingKind kind) {
  if (index < 0 || index >= 3) return;
  SettingEntry& e = t.rows[index];
  // Clearing the row first keeps a text or value name from an earlier use out of the new entry.
  e = SettingEntry{};
  e.kind = int32_t(kind);
  e.number = number;
  e.control = control;
  // snprintf cuts a name longer than 399 characters and still ends it with a zero.
  std::snprintf(e.valueName, sizeof e.valueName, "%s", valueName ? valueName : "");
}

void InitTextSetting(SettingsTable& t, int index, const char* text, int32_t control,
                     const char* valueName, SettingKind kind) {
  if (index < 0 || index >= 3) return;
  SettingEntry& e = t.rows[index];
  e = SettingEntry{};
  e.kind = int32_t(kind);
  std::snprintf(e.text, sizeof e.text, "%s", text ? text : "");
  e.control = control;
  std::snprintf(e.valueName, sizeof e.valueName, "%s", valueName ? valueName : "");
}

void LoadSettings(os::Registry& registry, const char* path, SettingsTable&, SoundSettings& sound,
                  ScreenSettingsIO* io) {
  // The stored volume 0 (none) becomes full volume, as the real check does.
  if (sound.volume == 0 || sound.volume > 101) sound.volume = 101;
  // The volume is already settled here, so a caller without an io object or a path still gets it.
  if (!io || !path || !*path) return;
  std::unique_ptr<os::RegistryKey> key;
  if (registry.CreateKey(os::RegRoot::CurrentUser, path, &key) == os::REG_OK && key)
    io->LoadScreenSettings(*key);
}

void SaveSettings(os::Registry& registry, const char* path, const SettingsTable&,
                  const SoundSettings&, ScreenSettingsIO* io) {
  if (!io || !path || !*path) return;
  std::unique_ptr<os::RegistryKey> key;
  if (registry.CreateKey(os::RegRoot::CurrentUser, path, &key) == os::REG_OK && key)
    io->SaveScreenSettings(*key);
}

}  // namespace app::settings_stub
