// The embedded assets by id, from the one table in asset_table.def: a named
// constant per asset (assets::id::kSeabed, ...) for the code that asks for
// one, and the table itself for the store, the generator and the tests.
#pragma once
#include <cstddef>
#include <cstdint>

namespace assets {

// How an asset's bytes are encoded; the generator encodes by it.
enum class AssetKind : uint8_t {
  JpegBaseline,
  JpegProgressive,
  Tga,        // 32 bit with alpha, TGA 2.0 footer
  Bmp,        // 24 bit
  DdsDxt3,    // no stored mip levels
  Fsf,        // the mesh format of assets/fsf_mesh.h
  Wav,        // PCM, canonical 44-byte header
  Positions,  // little-endian float triples
  Cutout,     // the plant texture's cut-out triangles (render/plant_field.h)
};

// Ids first ... first + count - 1: one asset, or the frames, faces or poses
// of one.
struct AssetRun {
  uint16_t first;
  uint16_t count;
  const char* name;
  AssetKind kind;
  constexpr bool Holds(uint32_t id) const { return id >= first && id - first < count; }
};

inline constexpr AssetRun kAssetTable[] = {
#define MAREVIA_ASSET(first, count, name, kind) {first, count, #name, AssetKind::kind},
#include "assets/asset_table.def"
#undef MAREVIA_ASSET
};

// The first id of each run. Code names an asset only through these: a row
// taken out of the table breaks the build of whatever asks for it.
namespace id {
#define MAREVIA_ASSET(first, count, name, kind) inline constexpr uint16_t k##name = first;
#include "assets/asset_table.def"
#undef MAREVIA_ASSET
}  // namespace id

// The run that holds id; nullptr for an id outside the table.
constexpr const AssetRun* FindAssetRun(uint32_t id) {
  for (const AssetRun& run : kAssetTable)
    if (run.Holds(id)) return &run;
  return nullptr;
}

// Number of ids of the run that starts at first; 0 if none starts there.
constexpr uint16_t AssetRunLength(uint16_t first) {
  // No pointer test here: a sanitized build does not fold it in a static_assert.
  for (const AssetRun& run : kAssetTable)
    if (run.first == first) return run.count;
  return 0;
}

constexpr size_t AssetIdCount() {
  size_t n = 0;
  for (const AssetRun& run : kAssetTable) n += run.count;
  return n;
}

namespace detail {
constexpr bool RunsAscendAndDoNotOverlap() {
  uint32_t next = 0;
  for (const AssetRun& run : kAssetTable) {
    if (run.count == 0 || run.first < next) return false;
    next = uint32_t(run.first) + run.count;
  }
  return next <= 0x10000;
}
}  // namespace detail
static_assert(detail::RunsAscendAndDoNotOverlap(), "asset_table.def: runs must ascend without overlapping");

}  // namespace assets
