// The Renderer draws one Scene on one device: the background gradient, then
// its fixed sequence of passes (water, static, fish, sharks, the two caustic
// passes, plants, light shafts). It owns the vertex programs' handles, the
// caustic frames and the background quads; every pass sets the states it
// needs and restores the few that later passes rely on.
#pragma once
#include <cstdint>
#include <memory>
#include <span>

#include "core/math.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "render/vertex_programs.h"
#include "scene/frame_context.h"

namespace scene {
struct Camera;
class MeshNode;
class MorphMeshNode;
class KeyframeMeshNode;
}  // namespace scene

namespace render {

class WaterSurface;
class LightShaft;
class PlantField;

constexpr gfx::D3DCOLOR kDeepColour = 0x468E94;
constexpr gfx::D3DCOLOR kLightColour = 0x71B9BE;
constexpr int kCausticFrameCount = 32;

// Constant registers the passes load (the vertex programs' map).
namespace reg {
constexpr uint32_t kWorldViewProjection = 4, kWorldView = 8, kCameraRotation = 16,
                   kLightDirection = 20, kLightColour = 21, kAmbient = 22, kPassVector = 24,
                   kAuxiliary = 25, kFog = 36;
}

// Four pre-transformed coloured vertices drawn as a strip of two triangles.
struct BackgroundVertex {
  float x, y, z, rhw;
  gfx::D3DCOLOR colour;
};
static_assert(sizeof(BackgroundVertex) == 20);
constexpr uint32_t kBackgroundFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE;

struct BackgroundQuad {
  gfx::Ref<gfx::VertexBuffer> buffer;
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TRIANGLESTRIP;
  uint32_t primitiveCount = 2;
  // Replaces the buffer with a new one on `device` holding these four vertices.
  void Fill(gfx::Device* device, const BackgroundVertex (&vertices)[4]);
};

// What DrawScene reads from the Scene. The lists are the Scene's draw lists,
// drawn first to last.
struct SceneDrawInputs {
  WaterSurface* water = nullptr;
  gfx::CubeTexture* environmentCube = nullptr;
  std::span<scene::MeshNode* const> staticList;
  std::span<scene::MorphMeshNode* const> fishList;
  std::span<scene::KeyframeMeshNode* const> sharkList;
  std::span<scene::KeyframeMeshNode* const> sharkCausticList;
  std::span<LightShaft* const> shaftList;
  PlantField* plants = nullptr;  // its shapes are chosen as it is drawn
  bool extraPasses = false;
};

// Whether a node's buffers all exist: a failed creation or a missing asset
// leaves the object out of the picture instead of drawn from nothing.
bool HasGeometry(const scene::MeshNode& node);
bool HasGeometry(const scene::MorphMeshNode& node);
bool HasGeometry(const scene::KeyframeMeshNode& node);

// The caustic fog vector (a, k, 0, 0) for a brightness setting: the fog
// factor a + k z fades the added light from the camera to fogEnd.
core::Vec4 CausticFogVector(int32_t brightness, float fogEnd);
// Frame of the 32-frame caustic animation at scene time t; keeps the sign of t.
int32_t CausticFrameAt(float t);
// (0.05, 0.05, 0.125 sin t, cos t / 10): projection scale and drift.
core::Vec4 CausticVectorAt(float t);

class Renderer {
 public:
  Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  ~Renderer();

  // Initial constants, fog and stage-0 operations on the renderer's device.
  void SetupRendererDevice();
  // Takes the view and projection of the frame's camera and the caustic
  // frame for its time. Its device is the renderer's own.
  void UpdateRenderer(const scene::FrameContext& frame);
  // Clear and the view transform for the water pass.
  void DrawBackground();
  // The eight passes in order, the caustic passes only with extraPasses; the
  // two background quads after the opaque ones, where the depth is the clear's.
  void DrawScene(const SceneDrawInputs& scene);
  void DrawBackgroundQuads();

  void DrawWaterPass(WaterSurface* water, gfx::CubeTexture* environmentCube);
  // withCaustics: the fused program adds the caustic pass's light in the
  // same pass (a device that SupportsAddedLight). The list's first node is
  // the seabed the others stand on; a device that PrefersNoOverdraw gets it
  // last, with a strict depth test.
  void DrawStaticPass(std::span<scene::MeshNode* const> list, bool withCaustics = false);
  void DrawFishPass(std::span<scene::MorphMeshNode* const> list);
  void DrawSharkPass(std::span<scene::KeyframeMeshNode* const> list, bool withCaustics = false);
  void DrawStaticCausticPass(std::span<scene::MeshNode* const> list);
  void DrawSharkCausticPass(std::span<scene::KeyframeMeshNode* const> list);
  void DrawPlantPass(PlantField* plants);
  void DrawShaftPass(std::span<LightShaft* const> list);

  // The caustic texture of this frame (null when its asset failed to load).
  gfx::Texture* CurrentCausticTexture() const;
  // Whether this frame's caustic passes can ride on the lit passes: the
  // device adds a second light term, the fused programs exist, the frame's
  // caustic texture loaded and the sharks lit are the sharks with caustics.
  bool FusesCaustics(const SceneDrawInputs& scene) const;

  VertexPrograms programs{};
  // The device the renderer was made on: it draws there and deletes its
  // programs there, so it holds the device until then. Declared before the
  // objects made on it, so released after them.
  gfx::Ref<gfx::Device> device;
  bool addedLight = false;               // the device SupportsAddedLight
  bool passMips = false;                 // the device SupportsPassMipFilter
  bool passCull = false;                 // the device SupportsPassCull
  bool noOverdraw = false;               // the device PrefersNoOverdraw
  gfx::D3DCOLOR deepColour = 0;
  gfx::D3DCOLOR lightColour = 0;
  int32_t brightness = 0;
  gfx::Ref<gfx::Texture> causticFrames[kCausticFrameCount];
  int32_t causticFrame = 0;
  core::Matrix viewProjection = core::Identity();
  core::Matrix view = core::Identity();  // the camera's view of this frame
  float backBufferWidth = 0;
  // Plants nearer than this are drawn with the texture's cut-out (PlantField).
  float plantCutoutDepth = 0;
  float fogEnd = 60.0f;
  core::Vec4 fogVector{1.2f, 0.02f, 0, 0};
  core::Vec4 causticFogVector{};
  core::Vec4 causticVector{};
  core::Vec4 lightDirection{};
  core::Vec4 ambientColour{0.25f, 0.25f, 0.25f, 0.25f};
  BackgroundQuad bandQuad;
  BackgroundQuad upperQuad;

 private:
  // The caustic light added by the fused programs: stage 1, c37.
  void AddCausticLight(bool on);
  // Stage 0's mip filter for the pass about to draw (gfx::PassMip), on a
  // device that takes one; elsewhere the stage's trilinear filter serves.
  void UsePassMips(uint32_t passMip) const {
    if (passMips) device->SetPassMipFilter(passMip);
  }
  // The faces the pass about to draw may leave out (a gfx::CULL mode, 0 for
  // CULLMODE's), on a device that takes them; elsewhere every face is drawn.
  void UsePassCull(uint32_t cull) const {
    if (passCull) device->SetPassCull(cull);
  }
  // The passes' program and constant calls, on the renderer's device.
  void BindProgram(uint32_t handle) const { render::BindProgram(device.Get(), handle); }
  void SetConstant(uint32_t reg, const core::Vec4& value) const {
    render::SetConstant(device.Get(), reg, value);
  }
  void SetMatrixConstant(uint32_t reg, const core::Matrix& m) const {
    render::SetMatrixConstant(device.Get(), reg, m);
  }
};

// Programs, caustic frames (first ... first + 31, not mipmapped) and the
// background quads sized to the device's back buffer, all on `device`.
std::unique_ptr<Renderer> CreateRenderer(gfx::Device* device, uint16_t firstCausticId,
                                         gfx::D3DCOLOR deep, gfx::D3DCOLOR light,
                                         int32_t brightness);

}  // namespace render
