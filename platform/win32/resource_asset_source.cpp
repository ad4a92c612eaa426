// Windows: the assets are resources of type "DDS" in the program image.
#include <windows.h>

#include "assets/resource_store.h"
#include "platform/common/program_assets.h"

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
}  // namespace assets

namespace platform {

assets::AssetSource& ProgramAssets() {
  static assets::ResourceSource source;
  return source;
}

}  // namespace platform
