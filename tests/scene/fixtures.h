// Small assets for the scene tests: FSF meshes and a TGA picture made in
// memory and served by id through the asset store.
#pragma once
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "assets/resource_store.h"
#include "tests/fakes/installed_asset_source.h"

namespace scene::testing {

inline void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// An FSF mesh of `frames` frames of `vertices` vertices each and one triangle
// per three vertices; frame k's positions are all (k, k, k).
inline std::vector<uint8_t> MakeFsf(uint32_t vertices, uint32_t frames) {
  std::vector<uint8_t> out = {'F', 'S', 'F'};
  const uint32_t indexCount = vertices / 3 * 3;
  for (uint32_t v : {32u, 3u, vertices, 0x112u, 32u, indexCount, 101u, 2u}) PutLe32(out, v);
  for (uint32_t k = 0; k < frames; ++k)
    for (uint32_t i = 0; i < vertices; ++i) {
      float vertex[8] = {float(k), float(k), float(k), 0, 1, 0, 0, 0};
      const uint8_t* b = reinterpret_cast<const uint8_t*>(vertex);
      out.insert(out.end(), b, b + sizeof vertex);
    }
  for (uint32_t i = 0; i < indexCount; ++i) {
    out.push_back(uint8_t(i));
    out.push_back(uint8_t(i >> 8));
  }
  return out;
}

// An uncompressed 32-bit 2 x 2 TGA, top row first.
inline std::vector<uint8_t> MakeTga() {
  std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
  for (int i = 0; i < 4; ++i) out.insert(out.end(), {0x10, 0x20, 0x30, 0xFF});
  return out;
}

class MapSource : public fakes::InstalledAssetSource {
 public:
  assets::AssetBytes Find(uint16_t id) override {
    auto it = assets_.find(id);
    if (it == assets_.end()) return {};
    return {it->second.data(), uint32_t(it->second.size())};
  }
  void Put(uint16_t id, std::vector<uint8_t> bytes) { assets_[id] = std::move(bytes); }

 private:
  std::map<uint16_t, std::vector<uint8_t>> assets_;
};

}  // namespace scene::testing
