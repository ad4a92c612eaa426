#include "render/renderer.h"

#include <cmath>
#include <cstring>

#include "assets/asset_table.h"
#include "assets/texture_loader.h"
#include "render/plant_field.h"
#include "scene/camera.h"
#include "scene/scene_node.h"

namespace render {

using gfx::PrimitiveType;
using gfx::RenderState;
using gfx::TextureStageState;

// One texture per frame of the caustic animation.
static_assert(assets::AssetRunLength(assets::id::kCausticFrames) == kCausticFrameCount);

void BackgroundQuad::Fill(gfx::Device* device, const BackgroundVertex (&vertices)[4]) {
  buffer.Reset();
  if (!device) return;
  if (FAILED(device->CreateVertexBuffer(sizeof vertices, gfx::Usage::WRITEONLY, kBackgroundFvf,
                                        gfx::Pool::MANAGED, buffer.Put())))
    return;
  uint8_t* data = nullptr;
  if (SUCCEEDED(buffer->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, vertices, sizeof vertices);
    buffer->Unlock();
  }
}

bool HasGeometry(const scene::MeshNode& node) {
  return node.vertices.buffer && node.indices.buffer;
}
// All three frames are needed at once, because the fish pass blends them in a single draw.
bool HasGeometry(const scene::MorphMeshNode& node) {
  return node.indices.buffer && node.frames[0].buffer && node.frames[1].buffer &&
         node.frames[2].buffer;
}
bool HasGeometry(const scene::KeyframeMeshNode& node) {
  // The double remainder keeps the index in 0 to 3 for negative poses too, where C++ alone would
  // give a negative result: 6 gives 2, and -1 gives -1 + 4 = 3. Since k + 1 can be 4, poses needs
  // a fifth entry.
  const int32_t k = ((node.poseIndex % 4) + 4) % 4;
  return node.indices.buffer && node.poses[k].buffer && node.poses[k + 1].buffer;
}

Renderer::~Renderer() {
  // Vertex programs outlive device resets: left alone, every rebuild would
  // leave seven more on the device.
  if (device) {
    // A zero handle means there is no program to delete. Zeroing it after the deletion keeps an id
    // from being deleted twice.
    auto drop = [this](VertexProgramId id) {
      uint32_t& handle = VertexProgramHandle(programs, id);
      if (handle) device->DeleteVertexShader(handle);
      handle = 0;
    };
    for (VertexProgramId id : kVertexProgramCreationOrder) drop(id);
    for (VertexProgramId id : kAddedLightPrograms) drop(id);
  }
}

std::unique_ptr<Renderer> CreateRenderer(gfx::Device* device, uint16_t firstCausticId,
                                         gfx::D3DCOLOR deep, gfx::D3DCOLOR light,
                                         int32_t brightness) {
  auto renderer = std::make_unique<Renderer>();
  Renderer& r = *renderer;
  CreateVertexPrograms(device, &r.programs);
  r.device = gfx::Ref<gfx::Device>::Share(device);
  r.addedLight = r.device && r.device->SupportsAddedLight();
  r.passMips = r.device && r.device->SupportsPassMipFilter();
  r.passCull = r.device && r.device->SupportsPassCull();
  r.noOverdraw = r.device && r.device->PrefersNoOverdraw();
  for (int i = 0; i < kCausticFrameCount; ++i)
    assets::CreateTextureFromResource(device, uint16_t(firstCausticId + i),
                                      r.causticFrames[i].Put(), false);

  float w = 0, h = 0;
  if (device) {
    gfx::Ref<gfx::Surface> backBuffer;
    if (SUCCEEDED(device->GetBackBuffer(0, gfx::BackBufferType::MONO, backBuffer.Put())) &&
        backBuffer) {
      gfx::SurfaceDesc desc;
      if (SUCCEEDED(backBuffer->GetDesc(&desc))) {
        w = float(desc.Width);
        h = float(desc.Height);
      }
    }
  }
  // The band edges are worked out in double from the float constants. The
  // quads lie at the far end of the depth range, the value every frame's
  // clear leaves: drawn after the opaque passes, they fill only the pixels
  // nothing covered.
  const float bandBottom = core::ToSingle(double(h) / double(1.9f));
  const float bandTop = core::ToSingle(double(h) / double(2.9f));
  // The band, opaque and at the same depth, covers the upper quad's lower
  // part; the upper quad is one colour, so where the device would rather not
  // shade that part twice it ends at the band's top edge (the two quads then
  // share the edge and the picture is the same).
  const float upperBottom = r.noOverdraw ? bandTop : core::ToSingle(double(h) * double(0.5f));
  r.bandQuad.Fill(device, {{0, bandBottom, 1, 1, deep},
                           {0, bandTop, 1, 1, light},
                           {w, bandBottom, 1, 1, deep},
                           {w, bandTop, 1, 1, light}});
  r.upperQuad.Fill(device, {{0, upperBottom, 1, 1, light},
                            {0, 0, 1, 1, light},
                            {w, upperBottom, 1, 1, light},
                            {w, 0, 1, 1, light}});
  r.backBufferWidth = w;
  r.deepColour = deep;
  r.lightColour = light;
  r.brightness = brightness;
  return renderer;
}

// Needs the colours and brightness CreateRenderer stored. The states set here persist on the
// device, so passes that change fog or the light constants must set them back.
void Renderer::SetupRendererDevice() {
  if (!device) return;
  lightDirection = {0, 1, 0, 0};
  SetConstant(reg::kLightDirection, lightDirection);
  SetConstant(reg::kLightColour, {1, 1, 1, 1});
  ambientColour = {0.25f, 0.25f, 0.25f, 0.25f};
  SetConstant(reg::kAmbient, ambientColour);
  SetConstant(reg::kFog, fogVector);
  SetConstant(reg::kAuxiliary, {1.0f, 0.5f, 0.2f, 0.05f});
  device->SetRenderState(RenderState::FOGENABLE, 1);
  // The same colour as the clear, so fogged geometry fades into the background.
  device->SetRenderState(RenderState::FOGCOLOR, deepColour);
  device->SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::MODULATE);
  device->SetTextureStageState(0, TextureStageState::COLORARG1, gfx::TA::TEXTURE);
  device->SetTextureStageState(0, TextureStageState::COLORARG2, gfx::TA::DIFFUSE);
  device->SetTextureStageState(0, TextureStageState::ALPHAOP, gfx::TOP::MODULATE);
  device->SetTextureStageState(0, TextureStageState::ALPHAARG1, gfx::TA::TEXTURE);
  device->SetTextureStageState(0, TextureStageState::ALPHAARG2, gfx::TA::DIFFUSE);
  causticFogVector = CausticFogVector(brightness, fogEnd);
  // With fogEnd at 60 this gives 60 / 50 = 1.2 and 1 / 50 = 0.02, so 1.2 - 0.02 * depth falls from
  // 1 at depth 10 to 0 at depth 60. fogEnd must not be 10, which would divide by zero.
  fogVector = {fogEnd / (fogEnd - 10), 1 / (fogEnd - 10), 0, 0};
  if (addedLight) {
    // Stage 1 samples the caustic frames as stage 0 does in the caustic pass.
    for (TextureStageState filter : {TextureStageState::MINFILTER, TextureStageState::MAGFILTER,
                                     TextureStageState::MIPFILTER})
      device->SetTextureStageState(1, filter, gfx::TEXF::LINEAR);
  }
}

void Renderer::UpdateRenderer(const scene::FrameContext& frame) {
  const float t = frame.time;
  causticFrame = CausticFrameAt(t);
  causticVector = CausticVectorAt(t);
  if (!frame.camera) return;
  const scene::Camera& camera = *frame.camera;
  view = camera.view;
  viewProjection = core::Multiply(camera.view, camera.projection);
  // A plant's 254 texels across its 3.6 units: at most kCutoutTexelsPerPixel
  // per pixel, with 1.5 units to spare for the sway that moves its top away.
  const float pixelsPerUnit = camera.projection(0, 0) * backBufferWidth * 0.5f;
  plantCutoutDepth = kCutoutTexelsPerPixel * 3.6f * pixelsPerUnit / 254.0f - 1.5f;
}

void Renderer::DrawBackground() {
  if (!device) return;
  // The depth of 1 must match the z of the background quads, which are tested against it later.
  device->Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, deepColour, 1.0f,
                0);
  // The view of the frame's camera, which UpdateRenderer copied.
  device->SetTransform(gfx::TransformState::VIEW, &view);
}

void Renderer::DrawBackgroundQuads() {
  if (!device) return;
  // Under the opaque passes the gradient would be shaded and then covered on
  // most of the screen; after them the depth test keeps it to what shows.
  // The band is drawn over the lower part of the upper quad.
  device->SetRenderState(RenderState::ZWRITEENABLE, 0);
  // The vertices carry their final colours, so fog must not tint them.
  device->SetRenderState(RenderState::FOGENABLE, 0);
  device->SetTexture(0, nullptr);
  // A vertex format in place of a program handle selects fixed-function processing. The positions
  // are already in pixels, so no matrix applies, and the next pass must bind its own program
  // again.
  device->SetVertexShader(kBackgroundFvf);
  for (const BackgroundQuad* quad : {&upperQuad, &bandQuad}) {
    if (!quad->buffer) continue;
    device->SetStreamSource(0, quad->buffer.Get(), sizeof(BackgroundVertex));
    device->DrawPrimitive(quad->primitiveType, 0, quad->primitiveCount);
  }
  device->SetRenderState(RenderState::ZWRITEENABLE, 1);
  device->SetRenderState(RenderState::FOGENABLE, 1);
}

void Renderer::DrawScene(const SceneDrawInputs& scene) {
  if (!device) return;
  DrawWaterPass(scene.water, scene.environmentCube);
  // Where the device can, the caustic light is added by the lit passes
  // themselves: the static objects and the sharks are rasterised once.
  const bool fused = scene.extraPasses && FusesCaustics(scene);
  DrawStaticPass(scene.staticList, fused);
  DrawFishPass(scene.fishList);
  DrawSharkPass(scene.sharkList, fused);
  if (scene.extraPasses && !fused) {
    DrawStaticCausticPass(scene.staticList);
    DrawSharkCausticPass(scene.sharkCausticList);
  }
  DrawBackgroundQuads();
  DrawPlantPass(scene.plants);
  DrawShaftPass(scene.shaftList);
  UsePassMips(gfx::PassMip::kStage);
}

void Renderer::DrawStaticPass(std::span<scene::MeshNode* const> list, bool withCaustics) {
  if (!device) return;
  // The scenery's textures shrink to a few texels a pixel at most: the
  // nearest level alone is within a step of blending two.
  UsePassMips(gfx::PassMip::kNearest);
  BindProgram(withCaustics ? programs.StaticLitCausticProgram : programs.StaticLitProgram);
  if (withCaustics) {
    AddCausticLight(true);
    SetConstant(reg::kPassVector, causticVector);
  }
  // The seabed drawn after the objects on it is not shaded where they hide
  // it. Its strict test leaves them the pixels where both have the same
  // depth, which they took from it when drawn after it; nothing drawn before
  // the pass (the water, above the eye) shares a pixel with it, and it stays
  // nearer than the far end the clear leaves. So the picture is the same.
  const bool groundLast = noOverdraw && list.size() > 1;
  for (size_t i = 0; i < list.size(); ++i) {
    const size_t at = groundLast ? (i + 1) % list.size() : i;
    const scene::MeshNode* node = list[at];
    if (!HasGeometry(*node)) continue;
    if (groundLast && at == 0) device->SetRenderState(RenderState::ZFUNC, gfx::CMP::LESS);
    UsePassCull(node->hidesClockwise ? gfx::CULL::CW : 0);
    SetMatrixConstant(reg::kWorldViewProjection, node->worldViewProjection);
    SetMatrixConstant(reg::kWorldView, node->worldView);
    device->SetTexture(0, node->texture.Get());
    device->SetIndices(node->indices.buffer.Get(), 0);
    device->SetStreamSource(0, node->vertices.buffer.Get(), 32);
    device->DrawIndexedPrimitive(node->primitiveType, 0, node->vertices.vertexCount, 0,
                                 node->indices.triangleCount);
  }
  if (groundLast) device->SetRenderState(RenderState::ZFUNC, gfx::CMP::LESSEQUAL);
  if (withCaustics) AddCausticLight(false);
  UsePassCull(0);
}

void Renderer::DrawFishPass(std::span<scene::MorphMeshNode* const> list) {
  if (!device) return;
  // Fish and sharks are only ever magnified or near it: no levels needed.
  UsePassMips(gfx::PassMip::kNone);
  BindProgram(programs.MorphLitProgram);
  SetConstant(reg::kLightDirection, {0, 1, 0, 0});
  for (const scene::MorphMeshNode* node : list) {
    if (!HasGeometry(*node)) continue;
    SetConstant(reg::kPassVector,
                {node->weights[0], node->weights[1], node->weights[2], node->weights[3]});
    SetMatrixConstant(reg::kWorldViewProjection, node->worldViewProjection);
    SetMatrixConstant(reg::kWorldView, node->worldView);
    device->SetTexture(0, node->texture.Get());
    node->BindFrameStreams(device.Get());
    device->DrawIndexedPrimitive(PrimitiveType::TRIANGLELIST, 0, node->frames[0].vertexCount, 0,
                                 node->indices.triangleCount);
  }
  SetConstant(reg::kLightDirection, lightDirection);
}

void Renderer::DrawSharkPass(std::span<scene::KeyframeMeshNode* const> list, bool withCaustics) {
  if (!device) return;
  UsePassMips(gfx::PassMip::kNone);
  // The sharks are closed, their outside wound counter-clockwise on screen:
  // a clockwise triangle faces away and is hidden by the near side (at most
  // a few pixels along the outline change).
  UsePassCull(gfx::CULL::CW);
  BindProgram(withCaustics ? programs.KeyframeLitCausticProgram : programs.KeyframeLitProgram);
  if (withCaustics) {
    AddCausticLight(true);
    // The shark caustic pass's texture scale.
    SetConstant(reg::kAuxiliary, {0, 1, 0, 0});
  }
  for (const scene::KeyframeMeshNode* node : list) {
    if (!HasGeometry(*node)) continue;
    SetConstant(reg::kPassVector, {node->blend[0], node->blend[1], node->blend[2], node->blend[3]});
    SetMatrixConstant(reg::kWorldViewProjection, node->worldViewProjection);
    SetMatrixConstant(reg::kWorldView, node->worldView);
    device->SetTexture(0, node->texture.Get());
    node->BindPoseStreams(device.Get());
    device->DrawIndexedPrimitive(PrimitiveType::TRIANGLELIST, 0, node->poses[0].vertexCount, 0,
                                 node->indices.triangleCount);
  }
  if (withCaustics) AddCausticLight(false);
  UsePassCull(0);
}

}  // namespace render
