// The sea-grass field: one camera-facing quad per position of the positions
// asset, all in one buffer, whose tops sway with a wave that travels outwards
// from the world origin.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/asset_table.h"
#include "core/math.h"
#include "scene/scene_node.h"

namespace render {

class PlantField : public scene::MeshNode {
 public:
  // Positions (three little-endian floats each) from an asset, the texture
  // mipmapped; per plant four vertices and six indices for each rectangle of
  // the cut-out asset (texels of the texture that can show), or for the
  // whole quad without a usable one. The sea grass texture's cut-out is
  // made with it by the asset generator.
  void BuildPlantField(gfx::Device* device, uint16_t positionsId, uint16_t textureId,
                       uint16_t cutoutId = assets::id::kSeaGrassCutout);
  // swayVector = (rate t, amplitude, 0, distance factor).
  void UpdatePlantField(float t);
  // Plants whose centre lies at most cutoutDepth in front of the camera are
  // drawn with the cut-out, the others with their quads: on a distant plant
  // the coarse mip levels spread alpha past the cut-out's margin, and its
  // few blocks would gain nothing. Rewrites the indices when the choice changes.
  void ChoosePlantShapes(const core::Matrix& view, float cutoutDepth);

  uint32_t count = 0;
  float amplitude = 0;
  float distanceFactor = 0;
  float rate = 0;
  core::Vec4 swayVector{};
  uint32_t verticesPerPlant = 4;          // the quad, then the cut-out's vertices
  std::vector<uint16_t> cutoutIndices;    // of one plant, from its first cut-out vertex
  std::vector<core::Vec3> centres;
  std::vector<uint8_t> cutoutShown;       // the choice the indices hold
};

// Plants beyond this would overflow the 16-bit indices of the one buffer.
constexpr uint32_t kMaxPlants = 65536 / 4;
// The cut-out's margin covers the alpha that filtering spreads up to two
// texels per pixel (the coarsest mip levels it then samples).
constexpr float kCutoutTexelsPerPixel = 2.0f;

}  // namespace render
