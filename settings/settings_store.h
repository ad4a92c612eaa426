// The application's settings: the rows of the settings table and the sound
// values of settings/settings_table.def, loaded from and saved to the
// registry-style store in a fixed order, with the shell's screen settings
// read and written in between.
#pragma once
#include <cstdint>

#include "os/registry.h"
#include "settings/settings_table.h"

namespace settings {

// The saver's key under HKEY_CURRENT_USER.
constexpr char kRegistryPath[] = "Software\\Quillon Software\\Screensavers\\Marevia";

struct SettingEntry {
  int32_t kind;         // SettingKind
  int32_t number;       // Trackbar value; 0 or 1 for Checkbox
  char text[256];       // zero-terminated
  int32_t control;      // dialog control bound to the row, 0 for none
  char valueName[400];  // registry value name, zero-terminated
};

struct SettingsTable {
  SettingEntry rows[kSettingRowCount];
  SettingEntry& operator[](Setting s) { return rows[RowOf(s)]; }
  const SettingEntry& operator[](Setting s) const { return rows[RowOf(s)]; }
};

void InitNumberSetting(SettingsTable& table, int index, int32_t number, int32_t control,
                       const char* valueName, SettingKind kind);
void InitTextSetting(SettingsTable& table, int index, const char* text, int32_t control,
                     const char* valueName, SettingKind kind);

// The table's rows with their defaults, kinds, controls and value names.
SettingsTable DefaultSettingsTable();

// The shell's screen settings, called inside Load/Save at their place.
class ScreenSettingsIO {
 public:
  virtual ~ScreenSettingsIO() = default;
  virtual void LoadScreenSettings(os::RegistryKey& appKey) = 0;
  // REG_OK, or the first refusal of a write.
  virtual long SaveScreenSettings(os::RegistryKey& appKey) = 0;
};

// Reads everything under HKEY_CURRENT_USER\registryPath, creating the key. A
// value that is absent, or does not fit its field, leaves the field as it was.
void LoadSettings(os::Registry& registry, const char* registryPath, SettingsTable& table,
                  SoundSettings& sound, ScreenSettingsIO* screens);
// Writes everything; the key is open for the whole save, so a store that
// commits when its last key closes writes one consistent set. REG_OK when
// all of it got to the store, else the first refusal (the key's creation, a
// value, or the store's own write when the key closes).
long SaveSettings(os::Registry& registry, const char* registryPath, const SettingsTable& table,
                  const SoundSettings& sound, ScreenSettingsIO* screens);

}  // namespace settings
