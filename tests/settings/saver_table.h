// The settings table as the application's constructor fills it.
#pragma once
#include "settings/settings_store.h"

namespace settings_test {

inline settings::SettingsTable SaverTable() { return settings::DefaultSettingsTable(); }

}  // namespace settings_test
