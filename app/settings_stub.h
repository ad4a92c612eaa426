// Stand-in for the settings store until it lands: the same types and calls
// (app/settings_store.h) in their own namespace, so the two never collide.
// It keeps the application's defaults and reads and writes only the
// shell's screen settings. app/settings_api.h picks which one is used.
#pragma once
#include <cstdint>

#include "os/registry.h"

namespace app::settings_stub {

enum class SettingKind : int32_t { Checkbox = 0, Text = 1, ReadOnlyText = 2, StoredText = 3, Trackbar = 4 };
struct SettingEntry {
  int32_t kind;
  int32_t number;
  char text[256];
  int32_t control;
  char valueName[400];
};
struct SettingsTable {
  SettingEntry rows[3];
};
void InitNumberSetting(SettingsTable&, int index, int32_t number, int32_t control,
                       const char* valueName, SettingKind);
void InitTextSetting(SettingsTable&, int index, const char* text, int32_t control,
                     const char* valueName, SettingKind);
struct SoundSettings {
  int32_t volume = 0;
  int32_t balance = 50;
  int32_t mute = 0;
};
class ScreenSettingsIO {
 public:
  virtual ~ScreenSettingsIO() = default;
  virtual void LoadScreenSettings(os::RegistryKey& appKey) = 0;
  virtual void SaveScreenSettings(os::RegistryKey& appKey) = 0;
};
// As if the key held no application values: the rows keep their defaults,
// the sound gets full volume; the screen settings are read through io.
void LoadSettings(os::Registry&, const char* registryPath, SettingsTable&, SoundSettings&,
                  ScreenSettingsIO*);
void SaveSettings(os::Registry&, const char* registryPath, const SettingsTable&,
                  const SoundSettings&, ScreenSettingsIO*);

}  // namespace app::settings_stub
