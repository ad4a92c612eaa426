/*
 * Draws the water background as two quads in screen coordinates, coloured by their vertices alone.
 * Build takes the size from the back buffer and writes it into the vertex buffers, so a new size
 * needs another Build. Draw may run before that: it skips a missing quad and just clears.
 */
#include "platform/win32/background_frame.h"

#include <cstring>

namespace win32 {
namespace {

struct BackgroundVertex {
  float x, y, z, rhw;
  gfx::D3DCOLOR colour;
};
// The stride passed to SetStreamSource and the FVF both rely on this packing: 16 bytes of
// position, then the colour.
static_assert(sizeof(BackgroundVertex) == 20);

constexpr uint32_t kBackgroundFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE;

HRESULT FillQuad(gfx::Device& device, const BackgroundVertex (&v)[4], gfx::VertexBuffer** slot) {
  // Dropping the old buffer first lets Build run repeatedly without leaking.
  gfx::SafeRelease(*slot);
  HRESULT hr = device.CreateVertexBuffer(sizeof(v), gfx::Usage::WRITEONLY, kBackgroundFvf,
                                         gfx::Pool::MANAGED, slot);
  if (FAILED(hr)) return hr;
  uint8_t* data = nullptr;
  hr = (*slot)->Lock(0, 0, &data, 0);
  if (FAILED(hr)) return hr;
  std::memcpy(data, v, sizeof(v));
  return (*slot)->Unlock();
}

}  // namespace

HRESULT BackgroundFrame::Build(gfx::Device& device) {
  gfx::Surface* back = nullptr;
  HRESULT hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(hr)) return hr;
  gfx::SurfaceDesc desc;
  hr = back->GetDesc(&desc);
  // desc is a copy, so the surface is released before hr is tested, on both paths.
  back->Release();
  if (FAILED(hr)) return hr;
  const float w = float(desc.Width), h = float(desc.Height);
  // The band edges are computed in double from single-precision constants.
  const float bandBottom = core::ToSingle(double(h) / double(1.9f));
  const float bandTop = core::ToSingle(double(h) / double(2.9f));
  // For a height of 580 the band runs from 200 to about 305 and the upper quad ends at 290. They
  // overlap, and the band hides that part because it is drawn second.
  const float upperBottom = core::ToSingle(double(h) * 0.5);
  // Bottom and top alternate from left to right, the order a strip needs to make a rectangle from
  // two triangles.
  const BackgroundVertex band[4] = {{0, bandBottom, 0, 1, kDeepColour},
                                    {0, bandTop, 0, 1, kLightColour},
                                    {w, bandBottom, 0, 1, kDeepColour},
                                    {w, bandTop, 0, 1, kLightColour}};
  const BackgroundVertex upper[4] = {{0, upperBottom, 0, 1, kLightColour},
                                     {0, 0, 0, 1, kLightColour},
                                     {w, upperBottom, 0, 1, kLightColour},
                                     {w, 0, 0, 1, kLightColour}};
  hr = FillQuad(device, band, &bandQuad_);
  if (FAILED(hr)) return hr;
  return FillQuad(device, upper, &upperQuad_);
}

void BackgroundFrame::Draw(gfx::Device& device) {
  device.Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, kDeepColour, 1.0f,
               0);
  // Both states are set to 1 again at the end, whatever they were before.
  device.SetRenderState(gfx::RenderState::ZENABLE, 0);
  device.SetRenderState(gfx::RenderState::FOGENABLE, 0);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kBackgroundFvf);
  if (upperQuad_) {
    device.SetStreamSource(0, upperQuad_, sizeof(BackgroundVertex));
    device.DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2);
  }
  if (bandQuad_) {
    device.SetStreamSource(0, bandQuad_, sizeof(BackgroundVertex));
    device.DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2);
  }
  device.SetRenderState(gfx::RenderState::ZENABLE, 1);
  device.SetRenderState(gfx::RenderState::FOGENABLE, 1);
}

void BackgroundFrame::Release() {
  gfx::SafeRelease(upperQuad_);
  gfx::SafeRelease(bandQuad_);
}

HRESULT DrawBackgroundScene(gfx::Device& device, BackgroundFrame& frame) {
  HRESULT hr = device.BeginScene();
  if (FAILED(hr)) return hr;
  frame.Draw(device);
  return device.EndScene();
}

}  // namespace win32
