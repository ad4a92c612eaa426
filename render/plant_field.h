// The sea-grass field: one camera-facing quad per position of the positions
// asset, all in one buffer, whose tops sway with a wave that travels outwards
// from the world origin.
#pragma once
#include <cstdint>

#include "core/math.h"
#include "scene/scene_node.h"

namespace render {

// The sea grass texture's cut-out, made with it by the asset generator.
constexpr uint16_t kPlantCutoutId = 173;

class PlantField : public scene::MeshNode {
 public:
  // Positions (three little-endian floats each) from an asset, the texture
  // mipmapped; per plant four vertices and six indices for each rectangle of
  // the cut-out asset (texels of the texture that can show), or for the
  // whole quad without a usable one.
  void BuildPlantField(uint16_t positionsId, uint16_t textureId,
                       uint16_t cutoutId = kPlantCutoutId);
  // swayVector = (rate t, amplitude, 0, distance factor).
  void UpdatePlantField(float t);

  uint32_t count = 0;
  float amplitude = 0;
  float distanceFactor = 0;
  float rate = 0;
  core::Vec4 swayVector{};
};

// Plants beyond this would overflow the 16-bit indices of the one buffer.
constexpr uint32_t kMaxPlants = 65536 / 4;

}  // namespace render
