/*
 * Blends soft camera-facing quads over the finished scene, their opacity wavering with time. Each
 * shaft takes random phases at construction, gets its texture and four-vertex strip from a build,
 * and has its alpha recomputed from the scene time before the renderer's pass draws it. Until that
 * first update its colour is opaque white. A rebuild keeps the phases, so the flicker carries on
 * unchanged.
 */
#include "render/light_shafts.h"

#include <cmath>
#include <cstring>

#include "core/crt_rand.h"
#include "core/math.h"
#include "render/renderer.h"

namespace render {

using gfx::RenderState;

namespace {
// Scales the generator's value to radians: 0 gives 0 and 32767 gives 3.
float RandomPhase() { return core::ToSingle(double(core::CrtRand()) / 32767.0 * 3.0); }
}  // namespace

LightShaft::LightShaft() {
  phase1 = RandomPhase();
  phase2 = RandomPhase();
}

void LightShaft::BuildLightShaft(gfx::Device* device, assets::TextureCache& cache,
                                 uint16_t textureId, const core::Vec3& position,
                                 const LightShaftShape& shape, float intensity) {
  this->intensity = intensity;
  texture = cache.Get(device, textureId, false);

  // Dropping the old buffer before the device check means a build that stops early leaves none,
  // and DrawShaftPass skips the shaft.
  vertices = {};
  primitiveType = gfx::PrimitiveType::TRIANGLESTRIP;
  primitiveCount = 2;
  if (!device) return;
  // Strip order is bottom left, top left, bottom right, top right. The foot values shift only the
  // bottom corners: halfWidth 1 and footLeft -2 put the left edge at -3 below and -1 above.
  const BillboardVertex quad[4] = {
      {{shape.footLeft - shape.halfWidth, shape.bottom, 0}, position, 0, 1},
      {{-shape.halfWidth, shape.top, 0}, position, 0, 0},
      {{shape.footRight + shape.halfWidth, shape.bottom, 0}, position, 1, 1},
      {{shape.halfWidth, shape.top, 0}, position, 1, 0},
  };
  if (FAILED(device->CreateVertexBuffer(sizeof quad, gfx::Usage::WRITEONLY, 0, gfx::Pool::MANAGED,
                                        vertices.buffer.Put())))
    return;
  vertices.vertexCount = 4;
  uint8_t* data = nullptr;
  if (SUCCEEDED(vertices.buffer->Lock(0, 0, &data, 0)) && data) {
    std::memcpy(data, quad, sizeof quad);
    vertices.buffer->Unlock();
  }
}

void LightShaft::UpdateLightShaft(float t) {
  const float a = core::Sin(phase1 + 1.7f * t);
  const float b = core::Sin(t + phase2);
  // The halved sum lies between 0 and 1, so alpha runs from 0.02 to 0.09 times intensity: faint,
  // but never zero at a positive intensity.
  const float alpha =
      core::ToSingle((std::fabs(double(a) + double(b)) * 0.5 * 0.07 + 0.02) * double(intensity));
  colour = {1, 1, 1, alpha};
}

void Renderer::DrawShaftPass(std::span<LightShaft* const> list) {
  if (!device) return;
  // The shafts' texture is stretched over tall quads: only ever magnified.
  UsePassMips(gfx::PassMip::kNone);
  BindProgram(programs.BillboardProgram);
  // SetMatrixConstant transposes, so c16 ... c19 receive the view itself.
  SetMatrixConstant(reg::kCameraRotation, core::Transpose(view));
  SetMatrixConstant(reg::kWorldViewProjection, viewProjection);
  SetConstant(reg::kAuxiliary, {0, 1, 0, 0});
  device->SetRenderState(RenderState::FOGENABLE, 0);
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  device->SetRenderState(RenderState::SRCBLEND, gfx::BLEND::SRCALPHA);
  device->SetRenderState(RenderState::DESTBLEND, gfx::BLEND::INVSRCALPHA);
  device->SetTextureStageState(0, gfx::TextureStageState::ALPHAOP, gfx::TOP::MODULATE);
  for (const LightShaft* shaft : list) {
    if (!shaft->vertices.buffer) continue;  // its buffer failed: left out
    SetConstant(reg::kLightColour, shaft->colour);
    device->SetTexture(0, shaft->texture.Get());
    device->SetStreamSource(0, shaft->vertices.buffer.Get(), sizeof(BillboardVertex));
    device->DrawPrimitive(shaft->primitiveType, 0, shaft->primitiveCount);
  }
  // The lit passes share this register and do not load it themselves, so the last shaft's faint
  // alpha must not stay in it.
  SetConstant(reg::kLightColour, {1, 1, 1, 1});
  device->SetRenderState(RenderState::ALPHABLENDENABLE, 0);
  device->SetRenderState(RenderState::FOGENABLE, 1);
}

}  // namespace render
