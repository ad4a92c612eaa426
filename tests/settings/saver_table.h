// The settings table as the application's constructor fills it.
#pragma once
#include "settings/settings_store.h"

namespace settings_test {

inline app::SettingsTable SaverTable() { return app::DefaultSettingsTable(); }

}  // namespace settings_test
