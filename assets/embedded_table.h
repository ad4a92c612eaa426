// The Linux build's id table of embedded assets, generated at build time.
#pragma once

namespace assets {
struct EmbeddedAsset {
  unsigned id;
  const unsigned char* begin;
  const unsigned char* end;
};
extern const EmbeddedAsset kEmbeddedAssets[];
extern const unsigned kEmbeddedAssetCount;
}  // namespace assets
