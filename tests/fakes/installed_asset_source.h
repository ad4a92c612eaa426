// An asset source that the loaders read for as long as it lives: a run
// state in which it is the source, the rest as it was.
#pragma once
#include "app/run_state.h"
#include "assets/resource_store.h"

namespace fakes {

class InstalledAssetSource : public assets::AssetSource {
 protected:
  InstalledAssetSource() = default;

 private:
  app::RunStateScope run_{[this](app::RunState& s) { s.assetSource = this; }};
};

}  // namespace fakes
