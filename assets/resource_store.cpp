#include "assets/resource_store.h"

#include "assets/asset_table.h"

namespace assets {
namespace {
AssetSource* g_source = nullptr;
}

void SetAssetSource(AssetSource* source) { g_source = source; }
AssetSource* CurrentAssetSource() { return g_source; }

AssetBytes LoadAssetResource(uint16_t id) {
  // Only the table's ids exist; anything else yields nothing whatever the source holds.
  if (!FindAssetRun(id)) return {};
  AssetSource& source = g_source ? *g_source : EmbeddedAssetSource();
  return source.Find(id);
}

}  // namespace assets
