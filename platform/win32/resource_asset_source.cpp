// Windows: the assets are resources of type "DDS" in the program image.
#include <windows.h>

#include "assets/resource_store.h"

namespace assets {
namespace {

class ResourceSource : public AssetSource {
 public:
  AssetBytes Find(uint16_t id) override {
    HRSRC info = FindResourceA(nullptr, MAKEINTRESOURCEA(id), "DDS");
    if (!info) return {};
    DWORD size = SizeofResource(nullptr, info);
    HGLOBAL handle = LoadResource(nullptr, info);
    if (!handle) return {};
    const void* bytes = LockResource(handle);
    if (!bytes) return {};
    return {static_cast<const uint8_t*>(bytes), static_cast<uint32_t>(size)};
  }
};

}  // namespace

AssetSource& EmbeddedAssetSource() {
  static ResourceSource source;
  return source;
}

}  // namespace assets
