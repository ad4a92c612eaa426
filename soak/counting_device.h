// A Device that forwards every call to another and counts the vertex
// programs alive on it (created and not yet deleted): a real device cannot
// be asked for them, and they are what a leaking renderer leaves behind.
#pragma once
#include "gfx/forwarding_device.h"

namespace soak {

class CountingDevice : public gfx::ForwardingDevice {
 public:
  explicit CountingDevice(gfx::Device* inner) : inner_(inner) {}
  int LivePrograms() const { return programs_; }
  // Creation calls the real device refused.
  int FailedCalls() const { return failed_; }

  HRESULT CreateTexture(uint32_t w, uint32_t h, uint32_t l, uint32_t u, gfx::Format f,
                        gfx::Pool p, gfx::Texture** o) override {
    return Note(ForwardingDevice::CreateTexture(w, h, l, u, f, p, o));
  }
  HRESULT CreateCubeTexture(uint32_t e, uint32_t l, uint32_t u, gfx::Format f, gfx::Pool p,
                            gfx::CubeTexture** o) override {
    return Note(ForwardingDevice::CreateCubeTexture(e, l, u, f, p, o));
  }
  HRESULT CreateVertexBuffer(uint32_t n, uint32_t u, uint32_t fvf, gfx::Pool p,
                             gfx::VertexBuffer** o) override {
    return Note(ForwardingDevice::CreateVertexBuffer(n, u, fvf, p, o));
  }
  HRESULT CreateIndexBuffer(uint32_t n, uint32_t u, gfx::Format f, gfx::Pool p,
                            gfx::IndexBuffer** o) override {
    return Note(ForwardingDevice::CreateIndexBuffer(n, u, f, p, o));
  }
  HRESULT CreateVertexShaderSized(const uint32_t* d, size_t dn, const uint32_t* f, size_t fn,
                                  uint32_t* h, uint32_t u) override {
    return NoteProgram(ForwardingDevice::CreateVertexShaderSized(d, dn, f, fn, h, u));
  }
  HRESULT DeleteVertexShader(uint32_t h) override {
    const HRESULT hr = ForwardingDevice::DeleteVertexShader(h);
    if (SUCCEEDED(hr)) --programs_;
    return hr;
  }

 protected:
  gfx::Device* Target() override { return inner_; }

 private:
  HRESULT Note(HRESULT hr) {
    if (FAILED(hr)) ++failed_;
    return hr;
  }
  HRESULT NoteProgram(HRESULT hr) {
    if (SUCCEEDED(Note(hr))) ++programs_;
    return hr;
  }
  gfx::Device* inner_;
  int failed_ = 0;
  int programs_ = 0;
};

}  // namespace soak
