// Assets by id: read-only bytes that live as long as the process. Where they
// come from (resources of the program image, a linked table, or a test's
// fixtures) is the installed source's business.
#pragma once
#include <cstddef>
#include <cstdint>

namespace assets {

struct AssetBytes {
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual AssetBytes Find(uint16_t id) = 0;
};

// The program's own assets, as its entry point installed them (embedded_source.h).
AssetSource& EmbeddedAssetSource();

// Installs the source LoadAssetResource reads; nullptr restores the embedded one.
void SetAssetSource(AssetSource* source);
// The source installed, or nullptr for the embedded one.
AssetSource* CurrentAssetSource();

AssetBytes LoadAssetResource(uint16_t id);

}  // namespace assets
