#include "assets/resource_store.h"

namespace assets {
namespace {
AssetSource* g_source = nullptr;
}

void SetAssetSource(AssetSource* source) { g_source = source; }

AssetBytes LoadAssetResource(uint16_t id) {
  // Only the table's ids exist; anything else yields nothing whatever the source holds.
  bool known = id == 102 || (id >= 107 && id <= 138) || id == 140 || id == 141 || id == 143 ||
               (id >= 145 && id <= 152) || id == 154 || id == 156 || id == 158 || id == 159 ||
               id == 162 || (id >= 163 && id <= 173);
  if (!known) return {};
  AssetSource& source = g_source ? *g_source : EmbeddedAssetSource();
  return source.Find(id);
}

}  // namespace assets
