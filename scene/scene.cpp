#include "scene/scene.h"

#include <ctime>
#include <utility>

#include "assets/asset_table.h"
#include "assets/texture_loader.h"
#include "core/crt_rand.h"
#include "scene/paths.h"

namespace scene {
namespace {

namespace id = assets::id;

// One face per side of the cube, one pose per key of the shark's blend.
constexpr int kSkyFaceCount = 6;
// Faces and poses are addressed as first id plus index, so each run of ids must be unbroken and
// exactly this long.
static_assert(assets::AssetRunLength(id::kSkyFaces) == kSkyFaceCount);
static_assert(assets::AssetRunLength(id::kSharkPoses) == 4);

// Whole seconds: two builds within the same second start from the same seed.
uint32_t CalendarSeed() { return static_cast<uint32_t>(std::time(nullptr)); }
SeedSource g_seedSource = &CalendarSeed;

struct ShaftPlacement {
  core::Vec3 position;
  float halfWidth, footLeft, footRight, intensity;
};
// The count 8 also stands in the loop in BuildScene and in Scene::shafts; change all three
// together.
constexpr ShaftPlacement kShafts[8] = {
    {{-15, -6, -8}, 0.5f, 7, 8, 1.0f},     {{-14.5f, -6, -8}, 0.3f, 9, 10, 0.57f},
    {{-40, -6, 40}, 0.6f, 9, 10, 1.0f},    {{-36, -6, 40}, 0.7f, 9, 10, 0.6f},
    {{28, -6, 27}, 0.6f, -6, -6, 0.9f},    {{26, -6, 29}, 0.6f, -0.5f, 0.5f, 0.9f},
    {{27, -6, 28}, 0.9f, -5, -5, 0.5f},    {{14, -6, -19}, 0.6f, 5, 6, 0.6f},
};

}  // namespace

// Null restores the clock, so g_seedSource always holds a function and BuildScene can call it
// unchecked.
void SetBuildSeedSource(SeedSource source) { g_seedSource = source ? source : &CalendarSeed; }
// Reports the default as null, so a saved value can be handed back to SetBuildSeedSource to
// restore the earlier state.
SeedSource BuildSeedSource() { return g_seedSource == &CalendarSeed ? nullptr : g_seedSource; }

std::unique_ptr<EnvironmentCube> CreateEnvironmentCube(gfx::Device* device, uint16_t firstFaceId) {
  auto env = std::make_unique<EnvironmentCube>();
  uint16_t ids[kSkyFaceCount];
  for (int i = 0; i < kSkyFaceCount; ++i) ids[i] = uint16_t(firstFaceId + i);
  // A failed build leaves the cube empty; the water then reflects nothing.
  assets::CreateCubeTextureFromFaces(device, ids, kEnvironmentCubeEdge, env->cube.Put());
  return env;
}

std::vector<assets::PictureJob> ScenePictureJobs() {
  using Kind = assets::PictureJob::Kind;
  std::vector<assets::PictureJob> jobs;
  for (int i = 0; i < render::kCausticFrameCount; ++i)
    jobs.push_back({uint16_t(id::kCausticFrames + i), Kind::Texture, false, 0});
  for (int i = 0; i < kSkyFaceCount; ++i)
    jobs.push_back({uint16_t(id::kSkyFaces + i), Kind::CubeFace, true, kEnvironmentCubeEdge});
  // Seabed, plants, wreck, rocks, chest, skeleton, fish, shark, light shafts.
  const std::pair<uint16_t, bool> textures[] = {
      {id::kSand, true},       {id::kSeaGrass, true}, {id::kWreckPlanks, true},
      {id::kRock, true},       {id::kChestWood, true}, {id::kBone, false},
      {id::kFishSkin, false},  {id::kSharkSkin, true}, {id::kShaftGlow, false}};
  // For the mesh nodes these mipmap flags repeat the ones BuildScene passes to Load; keep the two
  // in step.
  for (const auto& [asset, mipmapped] : textures) jobs.push_back({asset, Kind::Texture, mipmapped, 0});
  return jobs;
}

// Only a raw pointer is registered and the caller owns the object, so it has to be kept through
// BuildScene for the loads to profit.
std::unique_ptr<assets::PicturePrefetch> PrefetchScenePictures() {
  auto prefetch = std::make_unique<assets::PicturePrefetch>(ScenePictureJobs(),
                                                            assets::PicturePrefetch::DefaultWorkers());
  assets::SetCurrentPicturePrefetch(prefetch.get());
  return prefetch;
}

Scene::Scene() { camera.InitCamera({0, 0, -5}, {0, 0, 8}, {0, 1, 0}); }

Scene::~Scene() {
  // Lists and the tree only point at members; the owned objects release
  // their device objects in their own destructors.
  ReleaseSceneLists();
}

void Scene::ReleaseSceneLists() {
  StaticList.clear();
  FishList.clear();
  SharkList.clear();
  SharkCausticList.clear();
  ShaftList.clear();
  if (water) water->ReleaseVertexBuffer();
}

void Scene::BuildScene(const SceneSetupParams& p) {
  gfx::Device* device = p.device;
  core::CrtSrand(g_seedSource());
  extraPasses = p.brightness != 1;

  // Each build replaces the renderer, water and cube: the old ones release
  // their device objects as they go. The old renderer goes first: after a
  // device reset its program handles may name the new renderer's programs.
  renderer.reset();
  renderer = render::CreateRenderer(device, id::kCausticFrames, render::kDeepColour,
                                    render::kLightColour, p.brightness);
  environmentCube = CreateEnvironmentCube(device, id::kSkyFaces);
  water = render::CreateWaterSurface(device, 3, 10);
  water->level = 10.0f;
  water->farEdge = 0.82f;
  water->animationSpeed = p.speedFactor * 1.2857141f;
  water->SetupWaterMaterial(device);

  // The tree is rebuilt with the lists; appending to the old one would
  // update every node twice after a device reset.
  root.children.clear();

  seabed.Load(device, id::kSeabed, id::kSand, true);
  StaticList.push_back(&seabed);
  root.AddChild(&seabed);

  plantField.BuildPlantField(device, id::kPlantPositions, id::kSeaGrass);

  wreck.Load(device, id::kWreck, id::kWreckPlanks, true);
  rocks.Load(device, id::kRockFormation, id::kRock, true);
  chest.Load(device, id::kWoodenChest, id::kChestWood, true);
  skeleton.Load(device, id::kSkeleton, id::kBone, false);
  // Culled, the wreck's thin planks would lose pixels along their edges;
  // these two lose a few, and they hold most of the scenery's far faces.
  skeleton.hidesClockwise = rocks.hidesClockwise = true;
  for (MeshNode* n : {&skeleton, &rocks, &chest, &wreck}) StaticList.push_back(n);
  for (MeshNode* n : {&skeleton, &rocks, &chest, &wreck}) root.AddChild(n);

  fish1.Load(device, id::kFish, id::kFishSkin, false);
  fish1.SetSwimRate(2.5f, 0.0f);
  fish2 = fish1;
  fish3 = fish2;
  fish1.SetPath(CreateAnimation(5, {0, 1.4f, 0}, 10, 5), 0.1f);
  fish2.SetPath(CreateAnimation(5, {0, 0.9f, 0}, 5, 10), -0.1f);
  fish3.SetPath(CreateAnimation(5, {0, -1.5f, 0}, 5, 10), 0.15f);
  for (MorphMeshNode* n : {&fish1, &fish2, &fish3}) FishList.push_back(n);
  for (MorphMeshNode* n : {&fish1, &fish2, &fish3}) root.AddChild(n);

  shark1.Load(device, id::kSharkPoses, id::kSharkSkin, true);
  shark2 = shark1;
  shark2.SetPath(CreateAnimation(2, {0, 0, 20}, 15, 15), 0.12f);
  shark2.base = core::Scaling(0.0045f, 0.0045f, 0.0045f);
  shark2.SetKeyframeRate(0.8f, 0.0f);
  shark1.SetPath(CreateAnimation(3, {-14, 4, -4}, 12, 12), 0.15f);
  shark1.base = core::Multiply(core::Scaling(0.0055f, 0.0055f, 0.0055f),
                               core::RotationY(180.0f * 2.0f * 3.1415927f / 360.0f));
  shark1.SetKeyframeRate(0.9f, 2.0f);
  SharkList.push_back(&shark1);
  SharkList.push_back(&shark2);
  SharkCausticList.push_back(&shark1);
  SharkCausticList.push_back(&shark2);
  root.AddChild(&shark1);
  root.AddChild(&shark2);

  for (int i = 0; i < 8; ++i) {
    const ShaftPlacement& s = kShafts[i];
    render::LightShaftShape shape{21.0f, -3.0f, s.halfWidth, s.footLeft, s.footRight};
    shafts[i].BuildLightShaft(device, textureCache, id::kShaftGlow, s.position, shape, s.intensity);
    ShaftList.push_back(&shafts[i]);
  }

  SetupSceneDevice(device, &camera, renderer.get(), p.backBuffer.Width, p.backBuffer.Height,
                   p.viewKind);
}

void Scene::UpdateScene(const FrameContext& frame) {
  const float t = frame.time;
  camera.UpdateCamera(t);
  if (renderer) renderer->UpdateRenderer(frame);
  shark1.UpdateKeyframe(t);
  shark2.UpdateKeyframe(t);
  fish1.UpdateWeights(t);
  fish2.UpdateWeights(t);
  fish3.UpdateWeights(t);
  for (auto& shaft : shafts) shaft.UpdateLightShaft(t);
  plantField.UpdatePlantField(t);
  if (water && frame.camera)
    water->UpdateWaterSurface(frame.camera->view, frame.camera->projection);
  root.UpdateNode(nullptr, frame);
}

bool Scene::BeginSceneFrame(const FrameContext& frame) {
  gfx::Device* device = frame.device;
  if (!device || FAILED(device->BeginScene())) return false;
  if (renderer) renderer->DrawBackground();
  return true;
}

void Scene::DrawScene() {
  if (!renderer) return;
  // Gathered afresh for each frame, because a rebuild replaces the water and the cube.
  render::SceneDrawInputs in;
  in.water = water.get();
  in.environmentCube = environmentCube ? environmentCube->cube.Get() : nullptr;
  in.staticList = StaticList;
  in.fishList = FishList;
  in.sharkList = SharkList;
  in.sharkCausticList = SharkCausticList;
  in.shaftList = ShaftList;
  in.plants = &plantField;
  in.extraPasses = extraPasses;
  renderer->DrawScene(in);
}

void Scene::EndSceneFrame(const FrameContext& frame) {
  if (frame.device) frame.device->EndScene();
}

}  // namespace scene
