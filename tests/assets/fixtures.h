// Small asset fixtures made in code: pictures in each format the loader
// reads, FSF meshes, and an asset source to install them with.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "assets/resource_store.h"
#include "tests/fakes/installed_asset_source.h"

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// B, G, R, A pixels, top row first.
struct Pixels {
  uint32_t width = 0, height = 0;
  Bytes bgra;
  const uint8_t* At(uint32_t x, uint32_t y) const { return &bgra[(size_t(y) * width + x) * 4]; }
};

// Top half one colour, bottom half another (0xAARRGGBB), so that the row
// order shows; JPEG keeps flat halves nearly exact.
Pixels TwoBands(uint32_t width, uint32_t height, uint32_t top, uint32_t bottom);
// Deterministic noise-like content with structure (what the bench decodes).
Pixels Textured(uint32_t width, uint32_t height, uint32_t seed);

Bytes EncodeJpeg(const Pixels& p, bool progressive, int quality = 90);
// 32-bit TGA with 8 alpha bits; bottom-left origin unless topOrigin, with
// the 26-byte TGA 2.0 footer.
Bytes EncodeTga(const Pixels& p, bool topOrigin = false);
// 24-bit bottom-up BMP with rows padded to 4 bytes.
Bytes EncodeBmp(const Pixels& p);
// DXT3 DDS with no stored levels, from blocks.
Bytes EncodeDds(uint32_t width, uint32_t height, const Bytes& blocks);

// One FSF vertex: position, normal, uv.
struct Vertex {
  float px, py, pz, nx, ny, nz, u, v;
};
// An FSF asset: header size 32, version 3, FVF 0x112, stride 32, INDEX16.
Bytes EncodeFsf(const std::vector<std::vector<Vertex>>& frames, const std::vector<uint16_t>& indices);
// `frames` frames of `vertices` vertices with distinct contents per frame,
// and a triangle list over them.
Bytes MakeFsf(uint32_t frames, uint32_t vertices, uint32_t triangles);

void PutLe32(Bytes& b, size_t offset, uint32_t v);

// Assets served from memory; installed for the lifetime of the object.
class MemoryAssets : public fakes::InstalledAssetSource {
 public:
  MemoryAssets() = default;
  MemoryAssets(const MemoryAssets&) = delete;
  MemoryAssets& operator=(const MemoryAssets&) = delete;
  void Put(uint16_t id, Bytes bytes) { assets_[id] = std::move(bytes); }
  void Remove(uint16_t id) { assets_.erase(id); }
  assets::AssetBytes Find(uint16_t id) override {
    auto it = assets_.find(id);
    if (it == assets_.end()) return {};
    return {it->second.data(), uint32_t(it->second.size())};
  }

 private:
  std::map<uint16_t, Bytes> assets_;
};

}  // namespace fixtures
static_assert(sizeof(fixtures::Vertex) == 32);
