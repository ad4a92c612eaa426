// Light shafts: tall slanted quads of soft light falling from the surface,
// turned to face the camera by the billboard program, whose transparency
// flickers with two sines of the scene time.
#pragma once
#include <cstdint>

#include "assets/mesh_buffers.h"
#include "assets/texture_cache.h"
#include "core/math.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "scene/scene_node.h"

namespace render {

// The corner offsets of a shaft's quad, along the camera's right and up axes.
struct LightShaftShape {
  float top = 0, bottom = 0, halfWidth = 0, footLeft = 0, footRight = 0;
};

// A corner offset, the quad's centre in world space, texture coordinates:
// the 32-byte mesh vertex with the centre in the normal's place.
struct BillboardVertex {
  core::Vec3 offset;
  core::Vec3 centre;
  float u, v;
};
static_assert(sizeof(BillboardVertex) == 32);

class LightShaft : public scene::SceneNode {
 public:
  // Draws the two flicker phases from the C run-time generator, phase 1 first.
  LightShaft();
  LightShaft(const LightShaft&) = delete;
  LightShaft& operator=(const LightShaft&) = delete;

  // Texture from the scene's texture cache, a new four-vertex strip, both on `device`.
  void BuildLightShaft(gfx::Device* device, assets::TextureCache& cache, uint16_t textureId,
                       const core::Vec3& position, const LightShaftShape& shape, float intensity);
  // colour = (1, 1, 1, alpha) for scene time t.
  void UpdateLightShaft(float t);

  assets::VertexStream vertices{};
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TRIANGLESTRIP;
  uint32_t primitiveCount = 0;
  gfx::Ref<gfx::Texture> texture;
  core::Vec4 colour{1, 1, 1, 1};
  float intensity = 1.0f;
  float phase1 = 0, phase2 = 0;
};

}  // namespace render
