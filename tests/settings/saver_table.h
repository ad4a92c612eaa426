// The settings table as the application's constructor fills it.
#pragma once
#include "settings/settings_store.h"

namespace settings_test {

inline app::SettingsTable SaverTable() {
  app::SettingsTable table{};
  app::InitNumberSetting(table, 1, 5, 1018, "Dorodur Speed", app::SettingKind::Trackbar);
  app::InitNumberSetting(table, 0, 3, 1020, "Caustic Lighting", app::SettingKind::Trackbar);
  app::InitTextSetting(table, 2, "", 0, "URL1", app::SettingKind::ReadOnlyText);
  return table;
}

}  // namespace settings_test
