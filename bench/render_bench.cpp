// The renderer's per-frame work: the water surface's update (noise, grid,
// normals, upload) and a whole DrawScene on a device that does nothing.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "assets/texture_cache.h"
#include "core/clock.h"
#include "render/light_shafts.h"
#include "render/plant_field.h"
#include "render/renderer.h"
#include "render/water_surface.h"
#include "scene/camera.h"
#include "scene/scene_node.h"

namespace {

// A device that keeps buffer memory (locks must work) and ignores everything else.
class NullBuffer : public gfx::VertexBuffer {
 public:
  explicit NullBuffer(uint32_t size) : bytes(size) {}
  // The offset and size are ignored: the pointer is to the start of the storage, which lives as
  // long as the buffer and never moves, since nothing here resizes it.
  HRESULT Lock(uint32_t, uint32_t, uint8_t** data, uint32_t) override {
    *data = bytes.data();
    return S_OK;
  }
  HRESULT Unlock() override { return S_OK; }
  HRESULT GetDesc(gfx::BufferDesc*) override { return S_OK; }
  std::vector<uint8_t> bytes;
};
class NullIndexBuffer : public gfx::IndexBuffer {
 public:
  explicit NullIndexBuffer(uint32_t size) : bytes(size) {}
  HRESULT Lock(uint32_t, uint32_t, uint8_t** data, uint32_t) override {
    *data = bytes.data();
    return S_OK;
  }
  HRESULT Unlock() override { return S_OK; }
  HRESULT GetDesc(gfx::BufferDesc*) override { return S_OK; }
  std::vector<uint8_t> bytes;
};
class NullSurface : public gfx::Surface {
 public:
  // Only the two sizes are filled in, and they match the 640 x 480 projection that Stage sets up.
  HRESULT GetDesc(gfx::SurfaceDesc* d) override {
    d->Width = 640;
    d->Height = 480;
    return S_OK;
  }
  // There are no pixels behind this surface, so a lock has to fail rather than hand out a pointer.
  HRESULT LockRect(gfx::LockedRect*, const gfx::Rect*, uint32_t) override { return E_FAIL; }
  HRESULT UnlockRect() override { return S_OK; }
};

class NullDevice : public gfx::Device {
 public:
  // Failing here means no texel is ever uploaded, so texture copying stays out of the timings.
  // CreateTextureFromLevels, for one, returns this code before it locks a level.
  HRESULT CreateTexture(uint32_t, uint32_t, uint32_t, uint32_t, gfx::Format, gfx::Pool,
                        gfx::Texture**) override {
    return E_FAIL;
  }
  HRESULT CreateCubeTexture(uint32_t, uint32_t, uint32_t, gfx::Format, gfx::Pool,
                            gfx::CubeTexture**) override {
    return E_FAIL;
  }
  // The new buffer belongs to the caller through *out; the device keeps no pointer to it. The
  // memory is real because the code under test writes its vertices there.
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t, uint32_t, gfx::Pool,
                             gfx::VertexBuffer** out) override {
    *out = new NullBuffer(length);
    return S_OK;
  }
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t, gfx::Format, gfx::Pool,
                            gfx::IndexBuffer** out) override {
    *out = new NullIndexBuffer(length);
    return S_OK;
  }
  // Each call makes a fresh surface that the caller must release, not one shared back buffer.
  HRESULT GetBackBuffer(uint32_t, gfx::BackBufferType, gfx::Surface** out) override {
    *out = new NullSurface;
    return S_OK;
  }
  // Accepting every format keeps ForDevice from converting a picture that the failing
  // CreateTexture would then turn down anyway.
  bool SupportsTextureFormat(gfx::Format) override { return true; }
  // The optional abilities are all declined, so what gets measured is the drawing done without
  // them.
  bool SupportsAddedLight() override { return false; }
  bool SupportsPassMipFilter() override { return false; }
  bool SupportsPassCull() override { return false; }
  bool PrefersNoOverdraw() override { return false; }
  HRESULT SetAddedLight(bool) override { return S_OK; }
  HRESULT SetPassMipFilter(uint32_t) override { return S_OK; }
  HRESULT SetPassCull(uint32_t) override { return S_OK; }
  HRESULT SetRenderState(gfx::RenderState, uint32_t) override { return S_OK; }
  HRESULT GetRenderState(gfx::RenderState, uint32_t*) override { return S_OK; }
  HRESULT SetTextureStageState(uint32_t, gfx::TextureStageState, uint32_t) override { return S_OK; }
  // The value is not written, and the error code tells the caller not to use it.
  HRESULT GetTextureStageState(uint32_t, gfx::TextureStageState, uint32_t*) override {
    return D3DERR_INVALIDCALL;
  }
  HRESULT SetTransform(gfx::TransformState, const core::Matrix*) override { return S_OK; }
  HRESULT SetMaterial(const gfx::Material*) override { return S_OK; }
  HRESULT SetLight(uint32_t, const gfx::Light*) override { return S_OK; }
  HRESULT LightEnable(uint32_t, bool) override { return S_OK; }
  // Handles are distinct, odd and never zero: the first is 3, the second 5. Direct3D 8 passes
  // vertex formats and shader handles through the same call, and the formats leave bit 0 clear, so
  // an odd number cannot be mistaken for one.
  HRESULT CreateVertexShaderSized(const uint32_t*, size_t, const uint32_t*, size_t,
                                  uint32_t* handle, uint32_t) override {
    *handle = ++shaders_ * 2 + 1;
    return S_OK;
  }
  HRESULT DeleteVertexShader(uint32_t) override { return S_OK; }
  HRESULT SetVertexShader(uint32_t) override { return S_OK; }
  HRESULT SetVertexShaderConstant(uint32_t, const void* data, uint32_t count) override {
    // Counts the constants as used, so the compiler cannot drop the work that computed them.
    benchmark::DoNotOptimize(data);
    return S_OK;
  }
  HRESULT SetStreamSource(uint32_t, gfx::VertexBuffer*, uint32_t) override { return S_OK; }
  HRESULT SetIndices(gfx::IndexBuffer*, uint32_t) override { return S_OK; }
  HRESULT SetTexture(uint32_t, gfx::BaseTexture*) override { return S_OK; }
  HRESULT DrawPrimitive(gfx::PrimitiveType, uint32_t, uint32_t) override { return S_OK; }
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType, uint32_t, uint32_t, uint32_t,
                               uint32_t) override {
    return S_OK;
  }
  HRESULT Clear(uint32_t, const gfx::Rect*, uint32_t, gfx::D3DCOLOR, float, uint32_t) override {
    return S_OK;
  }
  HRESULT BeginScene() override { return S_OK; }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Present() override { return S_OK; }
  HRESULT TestCooperativeLevel() override { return S_OK; }
  HRESULT Reset(gfx::PresentParameters*) override { return S_OK; }

 private:
  uint32_t shaders_ = 0;
};

// The device and camera a benchmark draws with, and its clock.
struct Stage {
  // The members exist before this body runs, so the global clock can point at one of them. It is
  // installed first, and UpdateCamera comes last so that it sees the projection and the sway
  // offset already set.
  Stage() {
    core::SetClock(&clock);
    camera.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
    camera.SetProjection(640, 480, scene::ViewKind::Center);
    scene::SetSwayOffset(30);
    camera.UpdateCamera(0);
  }
  // The body runs before the members are destroyed, so the global pointer is cleared while the
  // clock is still alive.
  ~Stage() { core::SetClock(nullptr); }
  NullDevice device;
  core::VirtualClock clock;
  scene::Camera camera;
};

// Gives the benchmarks the same water, so their times can be compared. The device must outlive the
// result; callers declare their Stage first, and locals are destroyed in reverse order.
std::unique_ptr<render::WaterSurface> SceneWater(gfx::Device* device) {
  auto water = render::CreateWaterSurface(device, 3, 10);
  water->level = 10.0f;
  water->farEdge = 0.82f;
  water->animationSpeed = 1.5f;
  return water;
}

void BM_WaterUpdate(benchmark::State& state) {
  Stage stage;
  auto water = SceneWater(&stage.device);
  for (auto _ : state) {
    // Virtual time moves 10 ms per iteration, so 100 iterations cover one second of animation
    // however fast the machine is.
    stage.clock.AdvanceMs(10);
    water->UpdateWaterSurface(stage.camera.view, stage.camera.projection);
  }
}
BENCHMARK(BM_WaterUpdate)->Unit(benchmark::kMicrosecond);

// Times the noise step alone, with the same 10 ms clock step as BM_WaterUpdate, to show its share
// of the full update.
void BM_WaterNoise(benchmark::State& state) {
  Stage stage;
  auto water = SceneWater(&stage.device);
  for (auto _ : state) {
    stage.clock.AdvanceMs(10);
    water->AnimateNoise();
  }
}
BENCHMARK(BM_WaterNoise)->Unit(benchmark::kMicrosecond);

void BM_WaterGridAndNormals(benchmark::State& state) {
  Stage stage;
  auto water = SceneWater(&stage.device);
  // The noise is made once, outside the timed loop. Neither clock nor camera moves afterwards, so
  // every iteration repeats the same projector, grid and normals, in the order in which each
  // builds on the one before.
  water->AnimateNoise();
  for (auto _ : state) {
    water->ComputeProjector(stage.camera.view, stage.camera.projection);
    water->FillGrid();
    water->ComputeNormals();
    benchmark::DoNotOptimize(water->vertices.data());
  }
}
BENCHMARK(BM_WaterGridAndNormals)->Unit(benchmark::kMicrosecond);

// The two halves of the above on their own.
void BM_WaterFillGrid(benchmark::State& state) {
  Stage stage;
  auto water = SceneWater(&stage.device);
  water->AnimateNoise();
  // The projector is computed before timing starts, unlike in BM_WaterGridAndNormals, so the two
  // halves need not add up to that figure.
  water->ComputeProjector(stage.camera.view, stage.camera.projection);
  for (auto _ : state) {
    water->FillGrid();
    benchmark::DoNotOptimize(water->planeY.data());
  }
}
BENCHMARK(BM_WaterFillGrid)->Unit(benchmark::kMicrosecond);

void BM_WaterNormals(benchmark::State& state) {
  Stage stage;
  auto water = SceneWater(&stage.device);
  water->AnimateNoise();
  water->ComputeProjector(stage.camera.view, stage.camera.projection);
  // The normals need a filled grid, so one is made up front and reused by every iteration.
  water->FillGrid();
  for (auto _ : state) {
    water->ComputeNormals();
    benchmark::DoNotOptimize(water->vertices.data());
  }
}
BENCHMARK(BM_WaterNormals)->Unit(benchmark::kMicrosecond);

// The scene's lists at their real sizes: 5 static meshes, 3 fish, 2 sharks,
// 8 shafts, 115 plants and the water.
void BM_DrawScene(benchmark::State& state) {
  Stage stage;
  // Declared outside the inner block, so the renderer, plants and shafts are gone before the
  // cache, and the cache before the stage's device.
  assets::TextureCache cache;
  {
    auto renderer =
        render::CreateRenderer(&stage.device, 107, render::kDeepColour, render::kLightColour, 3);
    renderer->SetupRendererDevice();
    auto water = SceneWater(&stage.device);
    // The vectors get their final size here because the lists below keep pointers to their
    // elements; growing one later would leave those pointers dangling. The nodes stay
    // default-constructed: no mesh is loaded into them.
    std::vector<scene::MeshNode> statics(5);
    std::vector<scene::MorphMeshNode> fish(3);
    std::vector<scene::KeyframeMeshNode> sharks(2);
    std::vector<render::LightShaft> shafts(8);
    render::PlantField plants;
    plants.BuildPlantField(&stage.device, 143, 162);
    render::SceneDrawInputs in;
    std::vector<scene::MeshNode*> staticList;
    std::vector<scene::MorphMeshNode*> fishList;
    std::vector<scene::KeyframeMeshNode*> sharkList;
    std::vector<render::LightShaft*> shaftList;
    for (auto& n : statics) staticList.push_back(&n);
    for (auto& n : fish) fishList.push_back(&n);
    for (auto& n : sharks) sharkList.push_back(&n);
    for (auto& s : shafts) {
      // All shafts get the same parameters, so each adds the same load.
      s.BuildLightShaft(&stage.device, cache, 149, {1, 2, 3}, {21, -3, 0.5f, 7, 8}, 1);
      shaftList.push_back(&s);
    }
    in.water = water.get();
    in.staticList = staticList;
    in.fishList = fishList;
    in.sharkList = sharkList;
    // The same two sharks are entered a second time, for the caustic list.
    in.sharkCausticList = sharkList;
    in.shaftList = shaftList;
    in.plants = &plants;
    in.extraPasses = true;
    // Runs once, before the timed loop. The camera and clock then stand still, so each iteration
    // times the background and scene of the same frame.
    renderer->UpdateRenderer({&stage.device, &stage.camera, 1.0f});
    for (auto _ : state) {
      renderer->DrawBackground();
      renderer->DrawScene(in);
    }
  }
}
BENCHMARK(BM_DrawScene)->Unit(benchmark::kMicrosecond);

}  // namespace

