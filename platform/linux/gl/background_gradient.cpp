/*
 * Paints a vertical two-colour background from two vertex buffers. Create computes them from the
 * back buffer size and has to succeed before Draw; a new size needs another Create. Draw clears to
 * the deep colour, then lays the band over the solid quad. At height 1080 the solid part spans
 * 0..540 and the band about 372..568, so the band must come second to cover the overlap.
 */
#include "platform/linux/gl/background_gradient.h"

#include <cstring>

namespace linuxos {
namespace {

// The member order must match kFvf: position with rhw first, then the diffuse colour.
struct Vertex {
  float x, y, z, rhw;
  gfx::D3DCOLOR colour;
};
constexpr uint32_t kFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE;

HRESULT Fill(gfx::Device& device, const Vertex (&v)[4], gfx::VertexBuffer** out) {
  HRESULT hr = device.CreateVertexBuffer(sizeof v, gfx::Usage::WRITEONLY, kFvf,
                                         gfx::Pool::MANAGED, out);
  if (FAILED(hr)) return hr;
  uint8_t* p = nullptr;
  // If this or a later step fails, the buffer stays in *out, where the owner's Release frees it.
  hr = (*out)->Lock(0, 0, &p, 0);
  if (FAILED(hr)) return hr;
  std::memcpy(p, v, sizeof v);
  return (*out)->Unlock();
}

}  // namespace

BackgroundGradient::~BackgroundGradient() { Release(); }

void BackgroundGradient::Release() {
  gfx::SafeRelease(upper_);
  gfx::SafeRelease(band_);
}

HRESULT BackgroundGradient::Create(gfx::Device& device, gfx::D3DCOLOR deep, gfx::D3DCOLOR light) {
  // Lets Create run again without leaking the earlier buffers.
  Release();
  deep_ = deep;
  gfx::Surface* back = nullptr;
  HRESULT hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(hr)) return hr;
  gfx::SurfaceDesc desc;
  back->GetDesc(&desc);
  // GetBackBuffer adds a reference, which has to be given back.
  back->Release();
  float w = float(desc.Width), h = float(desc.Height);
  // In double from the single-precision constants, then rounded to float.
  float bandTop = float(double(h) / double(2.9f));
  float bandBottom = float(double(h) / double(1.9f));
  float half = float(double(h) * double(0.5f));
  const Vertex band[4] = {{0, bandBottom, 0, 1, deep}, {0, bandTop, 0, 1, light},
                          {w, bandBottom, 0, 1, deep}, {w, bandTop, 0, 1, light}};
  const Vertex upper[4] = {{0, half, 0, 1, light}, {0, 0, 0, 1, light},
                           {w, half, 0, 1, light}, {w, 0, 0, 1, light}};
  hr = Fill(device, band, &band_);
  if (SUCCEEDED(hr)) hr = Fill(device, upper, &upper_);
  return hr;
}

void BackgroundGradient::Draw(gfx::Device& device) {
  using gfx::RenderState;
  device.Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, deep_, 1.0f, 0);
  // With depth off the quads leave the cleared depth of 1.0 untouched for the scene.
  device.SetRenderState(RenderState::ZENABLE, 0);
  device.SetRenderState(RenderState::FOGENABLE, 0);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kFvf);
  device.SetStreamSource(0, upper_, sizeof(Vertex));
  device.DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2);
  device.SetStreamSource(0, band_, sizeof(Vertex));
  device.DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2);
  // Depth and fog end up on whatever they were before; the texture, shader and stream settings
  // stay changed.
  device.SetRenderState(RenderState::ZENABLE, 1);
  device.SetRenderState(RenderState::FOGENABLE, 1);
}

}  // namespace linuxos
