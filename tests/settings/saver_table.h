// The settings table as the application's constructor fills it.
#pragma once
#include "settings/settings_store.h"

namespace settings_test {

inline settings::SettingsTable SaverTable() {
  settings::SettingsTable table{};
  settings::InitNumberSetting(table, 1, 5, 1018, "Dorodur Speed", settings::SettingKind::Trackbar);
  settings::InitNumberSetting(table, 0, 3, 1020, "Caustic Lighting", settings::SettingKind::Trackbar);
  settings::InitTextSetting(table, 2, "", 0, "URL1", settings::SettingKind::ReadOnlyText);
  return table;
}

}  // namespace settings_test
