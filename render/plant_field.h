// The sea-grass field: one camera-facing quad per position of the positions
// asset, all in one buffer, whose tops sway with a wave that travels outwards
// from the world origin.
#pragma once
#include <cstdint>

#include "core/math.h"
#include "scene/scene_node.h"

namespace render {

class PlantField : public scene::MeshNode {
 public:
  // Positions (three little-endian floats each) from an asset, the texture
  // mipmapped, four vertices and six indices per plant.
  void BuildPlantField(uint16_t positionsId, uint16_t textureId);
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
