// The underwater scene of one screen unit: every node by value, the renderer,
// water surface and sky cube it owns, the draw lists and the root of the
// node tree. BuildScene fills it on a device; UpdateScene advances it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/picture_prefetch.h"
#include "assets/texture_cache.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "render/light_shafts.h"
#include "render/plant_field.h"
#include "render/renderer.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/frame_context.h"
#include "scene/scene_node.h"

namespace scene {

// What the application hands to the scene build.
struct SceneSetupParams {
  gfx::Device* device = nullptr;
  gfx::SurfaceDesc backBuffer{};
  int32_t brightness = 5;
  float speedFactor = 1.0f;
  ViewKind viewKind = ViewKind::Center;
};

// The sky cube the water surface reflects.
struct EnvironmentCube {
  gfx::Ref<gfx::CubeTexture> cube;
};

// The six sky faces copied at 128 x 128 with a full filtered mip chain.
inline constexpr uint32_t kEnvironmentCubeEdge = 128;
std::unique_ptr<EnvironmentCube> CreateEnvironmentCube(gfx::Device* device, uint16_t firstFaceId);

// The pictures BuildScene makes textures of, in the order it asks for them
// (a prefetch decodes them ahead; one missing here is only decoded later).
std::vector<assets::PictureJob> ScenePictureJobs();

// Starts decoding those pictures on this machine's default workers and makes
// the loader take them from there until the prefetch is destroyed.
std::unique_ptr<assets::PicturePrefetch> PrefetchScenePictures();

class Scene {
 public:
  Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene();

  // Everything on params.device; the renderer keeps that device.
  void BuildScene(const SceneSetupParams& params);
  void ReleaseSceneLists();

  // The record of a frame of this scene on `device` at scene time t: its
  // camera, which UpdateScene moves first.
  FrameContext FrameAt(gfx::Device* device, float t) const { return {device, &camera, t}; }
  void UpdateScene(const FrameContext& frame);
  bool BeginSceneFrame(const FrameContext& frame);
  void DrawScene();
  void EndSceneFrame(const FrameContext& frame);

  bool extraPasses = false;
  std::unique_ptr<render::WaterSurface> water;
  std::unique_ptr<EnvironmentCube> environmentCube;
  MeshNode seabed;
  MeshNode rocks, skeleton, chest, wreck;
  MorphMeshNode fish1, fish2, fish3;
  KeyframeMeshNode shark1, shark2;
  render::LightShaft shafts[8];  // draw their flicker phases here, before any seeding
  render::PlantField plantField;
  std::unique_ptr<render::Renderer> renderer;
  Camera camera;
  assets::TextureCache textureCache;
  DrawList<MeshNode> StaticList;
  DrawList<MorphMeshNode> FishList;
  DrawList<KeyframeMeshNode> SharkList;
  DrawList<KeyframeMeshNode> SharkCausticList;
  DrawList<render::LightShaft> ShaftList;
  SceneNode root;
};

// The process-wide calendar clock the build seeds the generator from;
// replaceable so that a moment can be rendered reproducibly.
using SeedSource = uint32_t (*)();
void SetBuildSeedSource(SeedSource source);  // nullptr: time(NULL)
SeedSource BuildSeedSource();                // nullptr while it is time(NULL)

}  // namespace scene
