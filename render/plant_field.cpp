#include "render/plant_field.h"

#include <cstring>

#include "assets/resource_store.h"
#include "assets/texture_loader.h"
#include "gfx/current.h"
#include "render/light_shafts.h"
#include "render/renderer.h"

namespace render {

using gfx::RenderState;

namespace {

float ReadFloatLE(const uint8_t* p) {
  const uint32_t bits = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                        uint32_t(p[3]) << 24;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Half a texel inside the 256 x 256 texture on every side.
constexpr float kLow = 1.0f / 256, kHigh = 255.0f / 256;

}  // namespace

void PlantField::BuildPlantField(uint16_t positionsId, uint16_t textureId) {
  const assets::AssetBytes positions = assets::LoadAssetResource(positionsId);
  count = positions ? positions.size / 12 : 0;
  if (count > kMaxPlants) count = kMaxPlants;

  gfx::SafeRelease(texture);
  assets::CreateTextureFromResource(textureId, &texture, true);

  gfx::SafeRelease(vertices.buffer);
  gfx::SafeRelease(indices.buffer);
  vertices.vertexCount = 4 * count;
  primitiveType = gfx::PrimitiveType::TRIANGLELIST;
  primitiveCount = 0;
  indices.triangleCount = 2 * count;
  amplitude = 0.6f;
  distanceFactor = 0.005f;
  rate = 0.4f;

  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return;
  if (FAILED(device->CreateVertexBuffer(4 * count * sizeof(BillboardVertex), gfx::Usage::WRITEONLY,
                                        0, gfx::Pool::MANAGED, &vertices.buffer)))
    vertices.buffer = nullptr;
  if (FAILED(device->CreateIndexBuffer(6 * count * sizeof(uint16_t), gfx::Usage::WRITEONLY,
                                       gfx::Format::INDEX16, gfx::Pool::MANAGED,
                                       &indices.buffer)))
    indices.buffer = nullptr;
  if (!vertices.buffer || !indices.buffer || count == 0) return;

  uint8_t* vertexBytes = nullptr;
  uint8_t* indexBytes = nullptr;
  if (FAILED(vertices.buffer->Lock(0, 0, &vertexBytes, 0)) || !vertexBytes) return;
  if (FAILED(indices.buffer->Lock(0, 0, &indexBytes, 0)) || !indexBytes) {
    vertices.buffer->Unlock();
    return;
  }
  auto* v = reinterpret_cast<BillboardVertex*>(vertexBytes);
  auto* idx = reinterpret_cast<uint16_t*>(indexBytes);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = positions.data + 12 * i;
    const core::Vec3 c{ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8)};
    v[4 * i + 0] = {{-1.8f, 0, 0}, c, kLow, kHigh};
    v[4 * i + 1] = {{-1.8f, 4.0f, 0}, c, kLow, kLow};
    v[4 * i + 2] = {{1.8f, 0, 0}, c, kHigh, kHigh};
    v[4 * i + 3] = {{1.8f, 4.0f, 0}, c, kHigh, kLow};
    const uint16_t b = uint16_t(4 * i);
    const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                              uint16_t(b + 2), uint16_t(b + 1), uint16_t(b + 3)};
    std::memcpy(idx + 6 * i, quad, sizeof quad);
  }
  vertices.buffer->Unlock();
  indices.buffer->Unlock();
}

void PlantField::UpdatePlantField(float t) { swayVector = {rate * t, amplitude, 0, distanceFactor}; }

void Renderer::DrawPlantPass(const PlantField* plants) {
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return;
  device->SetRenderState(RenderState::FOGENABLE, 0);
  BindProgram(programs.SwayBillboardProgram);
  SetMatrixConstant(reg::kCameraRotation, core::Transpose(view));
  SetMatrixConstant(reg::kWorldViewProjection, viewProjection);
  SetConstant(reg::kPassVector, plants ? plants->swayVector : core::Vec4{});
  SetConstant(reg::kAuxiliary, {-0.5f, 0, 2, -1});
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  device->SetRenderState(RenderState::SRCBLEND, gfx::BLEND::SRCALPHA);
  device->SetRenderState(RenderState::DESTBLEND, gfx::BLEND::INVSRCALPHA);
  device->SetTextureStageState(0, gfx::TextureStageState::ALPHAOP, gfx::TOP::MODULATE);
  device->SetRenderState(RenderState::ZWRITEENABLE, 0);
  // An empty field still makes its (empty) call; a field whose buffers
  // failed is left out.
  if (plants && (plants->count == 0 || (plants->vertices.buffer && plants->indices.buffer))) {
    // All plants in one call, in asset order: no depth sorting.
    device->SetTexture(0, plants->texture);
    device->SetIndices(plants->indices.buffer, 0);
    device->SetStreamSource(0, plants->vertices.buffer, sizeof(BillboardVertex));
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, 4 * plants->count, 0,
                                 2 * plants->count);
  }
  device->SetRenderState(RenderState::ZWRITEENABLE, 1);
  SetConstant(reg::kLightColour, {1, 1, 1, 1});
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  device->SetRenderState(RenderState::FOGENABLE, 1);
}

}  // namespace render
