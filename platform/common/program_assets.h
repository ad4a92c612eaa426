// The assets built into this program by its platform: the linked id table on
// Linux (platform/linux/embedded_asset_source.cpp), the "DDS" resources of the
// program image on Windows (platform/win32/resource_asset_source.cpp). Each
// entry point installs it (assets/embedded_source.h); test and tool programs
// whose main is not ours get it installed before main (assets_at_start.cpp).
#pragma once
#include "assets/resource_store.h"

namespace platform {

assets::AssetSource& ProgramAssets();

}  // namespace platform
