#include "render/plant_field.h"

#include <cstring>
#include <vector>

#include "assets/resource_store.h"
#include "assets/texture_loader.h"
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
constexpr uint16_t kFirstTexel = 1, kLastTexel = 255;

// Each plant's triangles, corners in texels of the texture.
struct Cutout {
  std::vector<uint16_t> x, y, indices;
  bool whole = false;  // no usable cut-out: the quad itself
};

// The cut-out asset: 16-bit little-endian values, the vertex count, x and y
// of each vertex (texels 1 ... 255, the quad's extent), the index count and
// the indices, three per triangle. Anything else, or more vertices (with
// each plant's quad) than the 16-bit indices of the whole field can reach,
// gives the whole quad.
Cutout ReadCutout(uint16_t cutoutId, uint32_t plants) {
  const Cutout whole{{kFirstTexel, kFirstTexel, kLastTexel, kLastTexel},
                     {kLastTexel, kFirstTexel, kLastTexel, kFirstTexel},
                     {0, 1, 2, 2, 1, 3},
                     true};
  const assets::AssetBytes bytes = assets::LoadAssetResource(cutoutId);
  if (!bytes) return whole;
  size_t at = 0;
  auto next = [&](uint16_t* v) {
    if (at + 2 > bytes.size) return false;
    *v = uint16_t(bytes.data[at] | bytes.data[at + 1] << 8);
    at += 2;
    return true;
  };
  uint16_t vertexCount = 0, indexCount = 0;
  if (!next(&vertexCount) || vertexCount == 0 ||
      (plants != 0 && (uint64_t(vertexCount) + 4) * plants > 65536))
    return whole;
  Cutout cut;
  for (uint16_t i = 0; i < vertexCount; ++i) {
    uint16_t x = 0, y = 0;
    if (!next(&x) || !next(&y) || x < kFirstTexel || x > kLastTexel || y < kFirstTexel ||
        y > kLastTexel)
      return whole;
    cut.x.push_back(x);
    cut.y.push_back(y);
  }
  if (!next(&indexCount) || indexCount == 0 || indexCount % 3 != 0) return whole;
  for (uint16_t i = 0; i < indexCount; ++i) {
    uint16_t index = 0;
    if (!next(&index) || index >= vertexCount) return whole;
    cut.indices.push_back(index);
  }
  if (at != bytes.size) return whole;
  return cut;
}

// A texel boundary's place on the quad, as the quad's own interpolation
// puts it: the ends land exactly on the corners.
float Along(uint16_t texel, float first, float last) {
  const double t = double(texel - kFirstTexel) / double(kLastTexel - kFirstTexel);
  return float(double(first) * (1 - t) + double(last) * t);
}

}  // namespace

void PlantField::BuildPlantField(gfx::Device* device, uint16_t positionsId, uint16_t textureId,
                                 uint16_t cutoutId) {
  const assets::AssetBytes positions = assets::LoadAssetResource(positionsId);
  count = positions ? positions.size / 12 : 0;
  if (count > kMaxPlants) count = kMaxPlants;
  const Cutout cut = ReadCutout(cutoutId, count);
  // Each plant has its quad, then the cut-out's vertices: which of the two
  // it is drawn with is chosen per frame (ChoosePlantShapes).
  cutoutIndices.assign(cut.indices.begin(), cut.indices.end());
  const bool hasCutout = !cut.whole;
  verticesPerPlant = 4 + (hasCutout ? uint32_t(cut.x.size()) : 0);
  if (!hasCutout) cutoutIndices.clear();
  const uint32_t indexRoom = std::max<uint32_t>(6, uint32_t(cutoutIndices.size())) * count;

  assets::CreateTextureFromResource(device, textureId, texture.Put(), true);

  vertices.buffer.Reset();
  indices.buffer.Reset();
  vertices.vertexCount = verticesPerPlant * count;
  primitiveType = gfx::PrimitiveType::TRIANGLELIST;
  primitiveCount = 0;
  indices.triangleCount = 2 * count;
  amplitude = 0.6f;
  distanceFactor = 0.005f;
  rate = 0.4f;
  centres.clear();
  cutoutShown.clear();

  if (!device) return;
  // A failed creation leaves its slot null.
  device->CreateVertexBuffer(vertices.vertexCount * sizeof(BillboardVertex), gfx::Usage::WRITEONLY,
                             0, gfx::Pool::MANAGED, vertices.buffer.Put());
  device->CreateIndexBuffer(indexRoom * sizeof(uint16_t), gfx::Usage::WRITEONLY,
                            gfx::Format::INDEX16, gfx::Pool::MANAGED, indices.buffer.Put());
  if (!vertices.buffer || !indices.buffer || count == 0) return;

  uint8_t* vertexBytes = nullptr;
  if (FAILED(vertices.buffer->Lock(0, 0, &vertexBytes, 0)) || !vertexBytes) return;
  auto* v = reinterpret_cast<BillboardVertex*>(vertexBytes);
  // The cut-out holds the texture's visible texels: the same points of the
  // same plane as the quad, with the same texture coordinates, so every
  // pixel it draws is drawn alike and the empty ones are skipped. Its
  // triangles do not overlap: no pixel is blended twice.
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = positions.data + 12 * i;
    const core::Vec3 c{ReadFloatLE(p), ReadFloatLE(p + 4), ReadFloatLE(p + 8)};
    centres.push_back(c);
    BillboardVertex* plant = v + i * verticesPerPlant;
    plant[0] = {{-1.8f, 0, 0}, c, kLow, kHigh};
    plant[1] = {{-1.8f, 4.0f, 0}, c, kLow, kLow};
    plant[2] = {{1.8f, 0, 0}, c, kHigh, kHigh};
    plant[3] = {{1.8f, 4.0f, 0}, c, kHigh, kLow};
    if (!hasCutout) continue;
    for (size_t k = 0; k < cut.x.size(); ++k)
      plant[4 + k] = {{Along(cut.x[k], -1.8f, 1.8f), Along(cut.y[k], 4.0f, 0), 0}, c,
                      Along(cut.x[k], kLow, kHigh), Along(cut.y[k], kLow, kHigh)};
  }
  vertices.buffer->Unlock();
  cutoutShown.assign(count, 1);  // anything but the quads: the first choice writes
  ChoosePlantShapes(core::Identity(), 0);
}

void PlantField::ChoosePlantShapes(const core::Matrix& view, float cutoutDepth) {
  if (!indices.buffer || count == 0 || centres.size() != count) return;
  // The quads stay wherever the choice has not changed since the last write.
  bool changed = false;
  for (uint32_t i = 0; i < count; ++i) {
    const core::Vec3& c = centres[i];
    const float depth = -(c.x * view(0, 2) + c.y * view(1, 2) + c.z * view(2, 2) + view(3, 2));
    const uint8_t cutout = !cutoutIndices.empty() && depth > 0 && depth <= cutoutDepth;
    changed |= cutout != cutoutShown[i];
    cutoutShown[i] = cutout;
  }
  if (!changed) return;
  uint8_t* indexBytes = nullptr;
  if (FAILED(indices.buffer->Lock(0, 0, &indexBytes, 0)) || !indexBytes) return;
  auto* idx = reinterpret_cast<uint16_t*>(indexBytes);
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t first = i * verticesPerPlant;
    if (cutoutShown[i]) {
      for (uint16_t k : cutoutIndices) idx[n++] = uint16_t(first + 4 + k);
    } else {
      for (uint16_t k : {0, 1, 2, 2, 1, 3}) idx[n++] = uint16_t(first + k);
    }
  }
  indices.buffer->Unlock();
  indices.triangleCount = n / 3;
}

void PlantField::UpdatePlantField(float t) { swayVector = {rate * t, amplitude, 0, distanceFactor}; }

void Renderer::DrawPlantPass(PlantField* plants) {
  if (!device) return;
  if (plants) plants->ChoosePlantShapes(view, plantCutoutDepth);
  device->SetRenderState(RenderState::FOGENABLE, 0);
  // The plants keep the blend of two levels: the nearest alone visibly
  // changes the distant blades.
  UsePassMips(gfx::PassMip::kStage);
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
    device->SetTexture(0, plants->texture.Get());
    device->SetIndices(plants->indices.buffer.Get(), 0);
    device->SetStreamSource(0, plants->vertices.buffer.Get(), sizeof(BillboardVertex));
    device->DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0,
                                 plants->vertices.vertexCount, 0, plants->indices.triangleCount);
  }
  device->SetRenderState(RenderState::ZWRITEENABLE, 1);
  SetConstant(reg::kLightColour, {1, 1, 1, 1});
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  device->SetRenderState(RenderState::FOGENABLE, 1);
}

}  // namespace render
