// A Device that forwards every call to another and counts the vertex
// programs alive on it (created and not yet deleted): a real device cannot
// be asked for them, and they are what a leaking renderer leaves behind.
#pragma once
#include "gfx/device.h"

namespace soak {

class CountingDevice : public gfx::Device {
 public:
  explicit CountingDevice(gfx::Device* inner) : inner_(inner) {}
  int LivePrograms() const { return programs_; }
  // Creation calls (and locks) the real device refused.
  int FailedCalls() const { return failed_; }

  HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t l, uint32_t u, gfx::Format f,
                        gfx::Pool p, gfx::Texture** o) override {
    return Note(inner_->CreateTexture(w, h, l, u, f, p, o));
  }
  HRESULT CreateCubeTexture(uint32_t e, uint32_t l, uint32_t u, gfx::Format f, gfx::Pool p,
                            gfx::CubeTexture** o) override {
    return Note(inner_->CreateCubeTexture(e, l, u, f, p, o));
  }
  HRESULT CreateVertexBuffer(uint32_t n, uint32_t u, uint32_t fvf, gfx::Pool p,
                             gfx::VertexBuffer** o) override {
    return Note(inner_->CreateVertexBuffer(n, u, fvf, p, o));
  }
  HRESULT CreateIndexBuffer(uint32_t n, uint32_t u, gfx::Format f, gfx::Pool p,
                            gfx::IndexBuffer** o) override {
    return Note(inner_->CreateIndexBuffer(n, u, f, p, o));
  }
  HRESULT GetBackBuffer(uint32_t i, gfx::BackBufferType t, gfx::Surface** o) override {
    return inner_->GetBackBuffer(i, t, o);
  }
  bool SupportsTextureFormat(gfx::Format f) override { return inner_->SupportsTextureFormat(f); }
  bool SupportsAddedLight() override { return inner_->SupportsAddedLight(); }
  HRESULT SetRenderState(gfx::RenderState s, uint32_t v) override {
    return inner_->SetRenderState(s, v);
  }
  HRESULT GetRenderState(gfx::RenderState s, uint32_t* v) override {
    return inner_->GetRenderState(s, v);
  }
  HRESULT SetTextureStageState(uint32_t st, gfx::TextureStageState s, uint32_t v) override {
    return inner_->SetTextureStageState(st, s, v);
  }
  HRESULT SetTransform(gfx::TransformState s, const core::Matrix* m) override {
    return inner_->SetTransform(s, m);
  }
  HRESULT SetMaterial(const gfx::Material* m) override { return inner_->SetMaterial(m); }
  HRESULT SetLight(uint32_t i, const gfx::Light* l) override { return inner_->SetLight(i, l); }
  HRESULT LightEnable(uint32_t i, bool e) override { return inner_->LightEnable(i, e); }
  HRESULT CreateVertexShader(const uint32_t* d, const uint32_t* f, uint32_t* h,
                             uint32_t u) override {
    const HRESULT hr = Note(inner_->CreateVertexShader(d, f, h, u));
    if (SUCCEEDED(hr)) ++programs_;
    return hr;
  }
  HRESULT DeleteVertexShader(uint32_t h) override {
    const HRESULT hr = inner_->DeleteVertexShader(h);
    if (SUCCEEDED(hr)) --programs_;
    return hr;
  }
  HRESULT SetVertexShader(uint32_t h) override { return inner_->SetVertexShader(h); }
  HRESULT SetVertexShaderConstant(uint32_t r, const void* d, uint32_t c) override {
    return inner_->SetVertexShaderConstant(r, d, c);
  }
  HRESULT SetStreamSource(uint32_t s, gfx::VertexBuffer* b, uint32_t st) override {
    return inner_->SetStreamSource(s, b, st);
  }
  HRESULT SetIndices(gfx::IndexBuffer* b, uint32_t base) override {
    return inner_->SetIndices(b, base);
  }
  HRESULT SetTexture(uint32_t s, gfx::BaseTexture* t) override { return inner_->SetTexture(s, t); }
  HRESULT DrawPrimitive(gfx::PrimitiveType t, uint32_t s, uint32_t c) override {
    return inner_->DrawPrimitive(t, s, c);
  }
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType t, uint32_t mi, uint32_t nv, uint32_t si,
                               uint32_t c) override {
    return inner_->DrawIndexedPrimitive(t, mi, nv, si, c);
  }
  HRESULT Clear(uint32_t n, const gfx::Rect* r, uint32_t f, gfx::D3DCOLOR c, float z,
                uint32_t s) override {
    return inner_->Clear(n, r, f, c, z, s);
  }
  HRESULT BeginScene() override { return inner_->BeginScene(); }
  HRESULT EndScene() override { return inner_->EndScene(); }
  HRESULT Present() override { return inner_->Present(); }
  HRESULT TestCooperativeLevel() override { return inner_->TestCooperativeLevel(); }
  HRESULT Reset(gfx::PresentParameters* p) override { return inner_->Reset(p); }

 private:
  HRESULT Note(HRESULT hr) {
    if (FAILED(hr)) ++failed_;
    return hr;
  }
  gfx::Device* inner_;
  int failed_ = 0;
  int programs_ = 0;
};

}  // namespace soak
