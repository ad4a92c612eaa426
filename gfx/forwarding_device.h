// A Device that hands every call on to another: the base of a wrapper that
// adds one thing to a back-end (a context made current, a count of
// programs) and overrides only the calls it adds to. gfx::Device has no
// default bodies, so a call added to the seam and not here leaves every
// wrapper abstract: it does not compile, rather than take another path.
#pragma once
#include "gfx/device.h"

namespace gfx {

// Passes a whole rendering interface through to another device: arguments go on unchanged, and the
// target's result comes straight back. The class holds no state; a derived class supplies the
// device through Target(), which runs before every forwarded call and is therefore also the place
// for work that must precede each one. Its result is dereferenced unchecked, so it must not be
// null. Forwarded calls go to the target and not back through this object, so overriding one
// method leaves the others as they are.
class ForwardingDevice : public Device {
 public:
  // The target writes straight into out, so the caller receives the target's own texture, not a
  // wrapped one. Calls made on that texture bypass this class.
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        Format format, Pool pool, Texture** out) override {
    return Target()->CreateTexture(width, height, levels, usage, format, pool, out);
  }
  HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                            Pool pool, CubeTexture** out) override {
    return Target()->CreateCubeTexture(edge, levels, usage, format, pool, out);
  }
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                             VertexBuffer** out) override {
    return Target()->CreateVertexBuffer(length, usage, fvf, pool, out);
  }
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                            IndexBuffer** out) override {
    return Target()->CreateIndexBuffer(length, usage, format, pool, out);
  }
  HRESULT GetBackBuffer(uint32_t index, BackBufferType type, Surface** out) override {
    return Target()->GetBackBuffer(index, type, out);
  }
  bool SupportsTextureFormat(Format format) override {
    return Target()->SupportsTextureFormat(format);
  }
  // This answer and SetAddedLight are forwarded separately. A wrapper that hides the feature has
  // to override both, or the setter still reaches the target.
  bool SupportsAddedLight() override { return Target()->SupportsAddedLight(); }
  bool SupportsPassMipFilter() override { return Target()->SupportsPassMipFilter(); }
  bool SupportsPassCull() override { return Target()->SupportsPassCull(); }
  bool PrefersNoOverdraw() override { return Target()->PrefersNoOverdraw(); }
  HRESULT SetAddedLight(bool on) override { return Target()->SetAddedLight(on); }
  HRESULT SetPassMipFilter(uint32_t passMip) override {
    return Target()->SetPassMipFilter(passMip);
  }
  HRESULT SetPassCull(uint32_t cull) override { return Target()->SetPassCull(cull); }

  // Nothing is cached or filtered: setting the same value twice makes two calls on the target.
  HRESULT SetRenderState(RenderState state, uint32_t value) override {
    return Target()->SetRenderState(state, value);
  }
  // Reads the target's value, so a wrapper that alters values in SetRenderState must override this
  // too, or callers read back the altered one.
  HRESULT GetRenderState(RenderState state, uint32_t* value) override {
    return Target()->GetRenderState(state, value);
  }
  HRESULT SetTextureStageState(uint32_t stage, TextureStageState state,
                               uint32_t value) override {
    return Target()->SetTextureStageState(stage, state, value);
  }
  HRESULT GetTextureStageState(uint32_t stage, TextureStageState state,
                               uint32_t* value) override {
    return Target()->GetTextureStageState(stage, state, value);
  }
  HRESULT SetTransform(TransformState state, const core::Matrix* matrix) override {
    return Target()->SetTransform(state, matrix);
  }
  HRESULT SetMaterial(const Material* material) override {
    return Target()->SetMaterial(material);
  }
  HRESULT SetLight(uint32_t index, const Light* light) override {
    return Target()->SetLight(index, light);
  }
  HRESULT LightEnable(uint32_t index, bool enable) override {
    return Target()->LightEnable(index, enable);
  }

  HRESULT CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                  const uint32_t* function, size_t functionTokens,
                                  uint32_t* handle, uint32_t usage) override {
    return Target()->CreateVertexShaderSized(declaration, declarationTokens, function,
                                             functionTokens, handle, usage);
  }
  // The handle means something only to the device that issued it, so Target() must still return
  // the one that ran CreateVertexShaderSized.
  HRESULT DeleteVertexShader(uint32_t handle) override {
    return Target()->DeleteVertexShader(handle);
  }
  // The argument is a program handle or a fixed-function vertex format code, passed on without
  // telling them apart. A wrapper that renumbers handles must do so itself.
  HRESULT SetVertexShader(uint32_t handleOrFvf) override {
    return Target()->SetVertexShader(handleOrFvf);
  }
  // As in Direct3D 8, count is in four-float registers: reg 4 with count 4 fills c4 to c7 from 64
  // bytes.
  HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override {
    return Target()->SetVertexShaderConstant(reg, data, count);
  }

  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) override {
    return Target()->SetStreamSource(stream, buffer, stride);
  }
  // Direct3D 8 adds baseVertexIndex to each index fetched: with a base of 100, index 5 reads
  // vertex 105.
  HRESULT SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) override {
    return Target()->SetIndices(buffer, baseVertexIndex);
  }
  HRESULT SetTexture(uint32_t stage, BaseTexture* texture) override {
    return Target()->SetTexture(stage, texture);
  }
  HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                        uint32_t primitiveCount) override {
    return Target()->DrawPrimitive(type, startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t primitiveCount) override {
    return Target()->DrawIndexedPrimitive(type, minIndex, numVertices, startIndex,
                                          primitiveCount);
  }
  HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, D3DCOLOR color, float z,
                uint32_t stencil) override {
    return Target()->Clear(count, rects, flags, color, z, stencil);
  }
  // Target() is asked again for the draws and for EndScene, so it must keep returning the same
  // device until the scene ends.
  HRESULT BeginScene() override { return Target()->BeginScene(); }
  HRESULT EndScene() override { return Target()->EndScene(); }
  HRESULT Present() override { return Target()->Present(); }
  HRESULT TestCooperativeLevel() override { return Target()->TestCooperativeLevel(); }
  // Only the target is reset; a wrapper with state tied to the device must override this to renew
  // it.
  HRESULT Reset(PresentParameters* params) override { return Target()->Reset(params); }

 protected:
  // The device this call goes to, asked once per call.
  virtual Device* Target() = 0;
};

}  // namespace gfx
