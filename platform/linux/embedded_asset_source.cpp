// Linux: the assets are linked into the program as one id table.
#include "assets/embedded_table.h"
#include "assets/resource_store.h"
#include "platform/common/program_assets.h"

namespace assets {
namespace {

class TableSource : public AssetSource {
 public:
  AssetBytes Find(uint16_t id) override {
    for (unsigned i = 0; i < kEmbeddedAssetCount; ++i) {
      const EmbeddedAsset& a = kEmbeddedAssets[i];
      if (a.id == id) return {a.begin, static_cast<uint32_t>(a.end - a.begin)};
    }
    return {};
  }
};

}  // namespace
}  // namespace assets

namespace platform {

assets::AssetSource& ProgramAssets() {
  static assets::TableSource source;
  return source;
}

}  // namespace platform
