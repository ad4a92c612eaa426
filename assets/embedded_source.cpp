#include "assets/embedded_source.h"

namespace assets {
namespace {

// A program that installed nothing (the fuzz targets) has no assets.
class NoAssets final : public AssetSource {
 public:
  AssetBytes Find(uint16_t) override { return {}; }
};

AssetSource* g_embedded = nullptr;

}  // namespace

void InstallEmbeddedAssetSource(AssetSource* source) { g_embedded = source; }

AssetSource& EmbeddedAssetSource() {
  static NoAssets none;
  return g_embedded ? *g_embedded : none;
}

}  // namespace assets
