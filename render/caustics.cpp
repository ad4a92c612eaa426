// The caustic light: an animated 32-frame texture projected from camera-space
// x and z and added over the lit seabed, scenery and sharks, faded by a fog
// factor whose reach follows the brightness setting.
#include <algorithm>
#include <cmath>

#include "core/math.h"
#include "render/renderer.h"
#include "scene/scene_node.h"

namespace render {

using gfx::RenderState;

core::Vec4 CausticFogVector(int32_t brightness, float fogEnd) {
  // Integer arithmetic wraps rather than overflowing for absurd settings.
  const int32_t steps = int32_t(uint32_t(15) * uint32_t(10 - int64_t(brightness)));
  const float h = float(steps) + fogEnd;
  return {fogEnd / (h - 1), 1 / (h - 1), 0, 0};
}

int32_t CausticFrameAt(float t) {
  const float frames = t * 32.0f;
  // Truncation of a value beyond int range (or NaN) would be undefined.
  if (!(std::fabs(frames) < 2147483520.0f)) return 0;
  return int32_t(frames) % kCausticFrameCount;
}

core::Vec4 CausticVectorAt(float t) {
  return {0.05f, 0.05f, core::Sin(t) * 0.125f, core::Cos(t) / 10.0f};
}

gfx::Texture* Renderer::CurrentCausticTexture() const {
  // causticFrame keeps the sign of a negative scene time; never index with it.
  const int32_t i = ((causticFrame % kCausticFrameCount) + kCausticFrameCount) % kCausticFrameCount;
  return causticFrames[i].Get();
}

bool Renderer::FusesCaustics(const SceneDrawInputs& scene) const {
  return addedLight && programs.StaticLitCausticProgram && programs.KeyframeLitCausticProgram &&
         CurrentCausticTexture() &&
         std::equal(scene.sharkList.begin(), scene.sharkList.end(), scene.sharkCausticList.begin(),
                    scene.sharkCausticList.end());
}

void Renderer::AddCausticLight(bool on) {
  if (!device) return;
  device->SetAddedLight(on);
  device->SetTexture(1, on ? CurrentCausticTexture() : nullptr);
  if (on)
    SetConstant(kCausticFogRegister, {causticFogVector.x, causticFogVector.y, 0, 1});
}

void Renderer::DrawStaticCausticPass(std::span<scene::MeshNode* const> list) {
  if (!device) return;
  BindProgram(programs.StaticCausticProgram);
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  device->SetRenderState(RenderState::SRCBLEND, gfx::BLEND::ONE);
  device->SetRenderState(RenderState::DESTBLEND, gfx::BLEND::ONE);
  device->SetRenderState(RenderState::FOGCOLOR, 0x00000000);
  SetConstant(reg::kFog, causticFogVector);
  SetConstant(reg::kPassVector, causticVector);
  device->SetTexture(0, CurrentCausticTexture());
  for (const scene::MeshNode* node : list) {
    if (!HasGeometry(*node)) continue;
    SetMatrixConstant(reg::kWorldViewProjection, node->worldViewProjection);
    SetMatrixConstant(reg::kWorldView, node->worldView);
    device->SetIndices(node->indices.buffer.Get(), 0);
    device->SetStreamSource(0, node->vertices.buffer.Get(), 32);
    device->DrawIndexedPrimitive(node->primitiveType, 0, node->vertices.vertexCount, 0,
                                 node->indices.triangleCount);
  }
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  device->SetRenderState(RenderState::FOGCOLOR, deepColour);
  SetConstant(reg::kFog, fogVector);
}

void Renderer::DrawSharkCausticPass(std::span<scene::KeyframeMeshNode* const> list) {
  if (!device) return;
  BindProgram(programs.KeyframeCausticProgram);
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  device->SetRenderState(RenderState::SRCBLEND, gfx::BLEND::ONE);
  device->SetRenderState(RenderState::DESTBLEND, gfx::BLEND::ONE);
  device->SetRenderState(RenderState::FOGCOLOR, 0x00000000);
  SetConstant(reg::kAmbient, {0, 0, 0, 0});
  SetConstant(reg::kFog, causticFogVector);
  // The texture scale is c25.y, which the shaft pass leaves at 1; loading it
  // here makes the first frame after a build match every later one.
  SetConstant(reg::kAuxiliary, {0, 1, 0, 0});
  // Draws with the caustic frame the static caustic pass bound.
  for (const scene::KeyframeMeshNode* node : list) {
    if (!HasGeometry(*node)) continue;
    SetConstant(reg::kPassVector, {node->blend[0], node->blend[1], node->blend[2], node->blend[3]});
    SetMatrixConstant(reg::kWorldViewProjection, node->worldViewProjection);
    SetMatrixConstant(reg::kWorldView, node->worldView);
    node->BindPoseStreams(device.Get());
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, node->poses[0].vertexCount,
                                 0, node->indices.triangleCount);
  }
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  device->SetRenderState(RenderState::FOGCOLOR, deepColour);
  SetConstant(reg::kAmbient, ambientColour);
  SetConstant(reg::kFog, fogVector);
}

}  // namespace render
