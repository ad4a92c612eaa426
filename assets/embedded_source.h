// The program's own assets: the entry point installs the source its platform
// built into it (platform/common/program_assets.h) before anything loads one,
// so the asset layer needs no platform library to link.
#pragma once
#include "assets/resource_store.h"

namespace assets {

// What EmbeddedAssetSource() serves from now on; nullptr leaves an empty one.
void InstallEmbeddedAssetSource(AssetSource* source);

}  // namespace assets
