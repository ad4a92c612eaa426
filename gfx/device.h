// The Device seam: the Direct3D 8 subset the scene draws with. The Windows
// back-end wraps IDirect3DDevice8, the Linux back-end implements the same
// semantics on OpenGL, and tests use the RecordingDevice.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/hresult.h"
#include "core/math.h"
#include "gfx/d3d8_types.h"

namespace gfx {

// Reference counting as COM does it: a new object starts with one reference,
// whoever stores a pointer holds one, and the last Release destroys it.
// Portable code holds its references in gfx::Ref (gfx/ref.h).
class RefCounted {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;
  uint32_t AddRef() { return ++refs_; }
  uint32_t Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  uint32_t RefCount() const { return refs_; }

 protected:
  virtual ~RefCounted() = default;

 private:
  uint32_t refs_ = 1;
};

// For a back-end's own slots of raw pointers (the objects a device has
// bound): releases *p and nulls it.
template <typename T>
void SafeRelease(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
// Stores a new reference in a slot, releasing what it held.
template <typename T>
void ReplaceRef(T*& slot, T* value) {
  if (value) value->AddRef();
  if (slot) slot->Release();
  slot = value;
}

class Surface : public RefCounted {
 public:
  virtual HRESULT GetDesc(SurfaceDesc* desc) = 0;
  virtual HRESULT LockRect(LockedRect* locked, const Rect* rect, uint32_t flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class BaseTexture : public RefCounted {
 public:
  virtual ResourceType GetType() const = 0;
  virtual uint32_t GetLevelCount() = 0;
};

class Texture : public BaseTexture {
 public:
  ResourceType GetType() const override { return ResourceType::TEXTURE; }
  virtual HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
  virtual HRESULT LockRect(uint32_t level, LockedRect* locked, const Rect* rect,
                           uint32_t flags) = 0;
  virtual HRESULT UnlockRect(uint32_t level) = 0;
};

class CubeTexture : public BaseTexture {
 public:
  ResourceType GetType() const override { return ResourceType::CUBETEXTURE; }
  virtual HRESULT GetLevelDesc(uint32_t level, SurfaceDesc* desc) = 0;
  virtual HRESULT LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect* rect,
                           uint32_t flags) = 0;
  virtual HRESULT UnlockRect(CubeFace face, uint32_t level) = 0;
};

class VertexBuffer : public RefCounted {
 public:
  virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(BufferDesc* desc) = 0;
};

class IndexBuffer : public RefCounted {
 public:
  virtual HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(BufferDesc* desc) = 0;
};

struct PresentParameters {
  uint32_t BackBufferWidth = 0, BackBufferHeight = 0;
  gfx::Format BackBufferFormat = gfx::Format::UNKNOWN;
  uint32_t BackBufferCount = 1;
  uint32_t MultiSampleType = 0;
  uint32_t SwapEffect = 0;
  void* hDeviceWindow = nullptr;
  bool Windowed = true;
  bool EnableAutoDepthStencil = true;
  gfx::Format AutoDepthStencilFormat = gfx::Format::D16;
  uint32_t Flags = 0;
  uint32_t FullScreen_RefreshRateInHz = 0;
  uint32_t FullScreen_PresentationInterval = 0;
};

// The mip filters of Device::SetPassMipFilter.
namespace PassMip {
constexpr uint32_t kStage = 0;    // the stage's own MIPFILTER
constexpr uint32_t kNone = 1;     // the largest level only
constexpr uint32_t kNearest = 2;  // the one level nearest the texel size
}  // namespace PassMip

class Device : public RefCounted {
 public:
  // Resources.
  virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                Format format, Pool pool, Texture** out) = 0;
  virtual HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format,
                                    Pool pool, CubeTexture** out) = 0;
  virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                     VertexBuffer** out) = 0;
  virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                    IndexBuffer** out) = 0;
  virtual HRESULT GetBackBuffer(uint32_t index, BackBufferType type, Surface** out) = 0;
  // Whether textures of this format can be created (DXT3 is optional).
  virtual bool SupportsTextureFormat(Format format) = 0;
  // Whether SetAddedLight works: Direct3D 8 has no such stage, our OpenGL
  // device has.
  virtual bool SupportsAddedLight() = 0;
  // Whether SetPassMipFilter works: again our OpenGL device's alone.
  virtual bool SupportsPassMipFilter() = 0;
  // Whether SetPassCull works: our OpenGL device's alone as well.
  virtual bool SupportsPassCull() = 0;
  // Whether the renderer should spare the device pixels that never show, for
  // the same picture: what a later opaque draw of the frame covers anyway is
  // left out, what others hide is drawn after them. Our OpenGL device, which
  // on a software rasteriser pays for every pixel it shades. A Direct3D 8
  // device gets every draw as it was, in its order.
  virtual bool PrefersNoOverdraw() = 0;

  // None of these three is Direct3D 8's; each is called only on a device
  // that Supports it.
  // While on, after fog, each pixel adds stage 1's texel (at the program's
  // oT1.xy) x oT2 x oT1.z, saturating, as an additive pass with its own fog
  // towards black would add it: one pass draws what a lit pass and its
  // additive pass over the same geometry draw. Stage 1 samples with its own
  // filter and address states. Off at first.
  virtual HRESULT SetAddedLight(bool on) = 0;
  // The mip filter stage 0 samples with in place of its MIPFILTER, one of
  // PassMip: a renderer sets it per pass to what that pass's textures need on
  // screen. PassMip::kStage at first.
  virtual HRESULT SetPassMipFilter(uint32_t passMip) = 0;
  // A CULL mode that replaces CULLMODE while it is not 0: a renderer sets it
  // per pass to the winding its closed meshes turn away from the eye,
  // triangles that never show, so that the device need not rasterise them.
  // 0 at first.
  virtual HRESULT SetPassCull(uint32_t cull) = 0;

  // States.
  virtual HRESULT SetRenderState(RenderState state, uint32_t value) = 0;
  virtual HRESULT GetRenderState(RenderState state, uint32_t* value) = 0;
  virtual HRESULT SetTextureStageState(uint32_t stage, TextureStageState state,
                                       uint32_t value) = 0;
  // IDirect3DDevice8::GetTextureStageState, for code that must put back what it
  // changed. A back-end that keeps no copy answers D3DERR_INVALIDCALL, and the
  // caller then leaves that state alone.
  virtual HRESULT GetTextureStageState(uint32_t stage, TextureStageState state,
                                       uint32_t* value) = 0;
  virtual HRESULT SetTransform(TransformState state, const core::Matrix* matrix) = 0;
  virtual HRESULT SetMaterial(const Material* material) = 0;
  virtual HRESULT SetLight(uint32_t index, const Light* light) = 0;
  virtual HRESULT LightEnable(uint32_t index, bool enable) = 0;

  // Vertex programs. SetVertexShader takes an FVF code or a handle from
  // CreateVertexShaderSized; the back-end tells them apart (handles are never
  // FVF codes). With the number of tokens each array holds: a back-end that
  // reads the tokens itself refuses streams that do not end within them (an
  // error, no program). One that hands the tokens to Direct3D 8 has no use
  // for them.
  virtual HRESULT CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                          const uint32_t* function, size_t functionTokens,
                                          uint32_t* handle, uint32_t usage) = 0;
  virtual HRESULT DeleteVertexShader(uint32_t handle) = 0;
  virtual HRESULT SetVertexShader(uint32_t handleOrFvf) = 0;
  virtual HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) = 0;

  // Drawing.
  virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t stride) = 0;
  virtual HRESULT SetIndices(IndexBuffer* buffer, uint32_t baseVertexIndex) = 0;
  virtual HRESULT SetTexture(uint32_t stage, BaseTexture* texture) = 0;
  virtual HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex,
                                uint32_t primitiveCount) = 0;
  virtual HRESULT DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                       uint32_t numVertices, uint32_t startIndex,
                                       uint32_t primitiveCount) = 0;
  virtual HRESULT Clear(uint32_t count, const Rect* rects, uint32_t flags, D3DCOLOR color,
                        float z, uint32_t stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT Present() = 0;
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT Reset(PresentParameters* params) = 0;
};

}  // namespace gfx
