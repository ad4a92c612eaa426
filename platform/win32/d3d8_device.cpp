/*
 * Puts Direct3D 8 behind the gfx::Device interface. Direct3D8::Create loads the library and makes
 * the root object; CreateDevice asks that object for a device and has WrapDevice put a D3D8Device
 * around it. The device passes its calls on and wraps each buffer, texture or surface it hands
 * out, and when such a wrapper is bound again it is cast back to reach the native object. A
 * wrapper owns one native reference and gives it up in its destructor. Records and enum values
 * cross by plain casts, which the static_asserts below back up.
 */
#include "platform/win32/d3d8_device.h"

#include <cstddef>

namespace win32 {

// Our records are handed to Direct3D as they are.
static_assert(sizeof(core::Matrix) == sizeof(D3DMATRIX));
static_assert(sizeof(gfx::ColorValue) == sizeof(D3DCOLORVALUE));
static_assert(sizeof(gfx::Material) == sizeof(D3DMATERIAL8));
// Equal sizes don't prove equal layouts: two swapped floats keep the size. The offsets catch a
// field that has moved.
static_assert(offsetof(gfx::Material, Emissive) == offsetof(D3DMATERIAL8, Emissive));
static_assert(offsetof(gfx::Material, Power) == offsetof(D3DMATERIAL8, Power));
static_assert(sizeof(gfx::Light) == sizeof(D3DLIGHT8));
// Points along the record: a field added, dropped or resized ahead of one of them shifts its
// offset and stops the build.
static_assert(offsetof(gfx::Light, Diffuse) == offsetof(D3DLIGHT8, Diffuse));
static_assert(offsetof(gfx::Light, Ambient) == offsetof(D3DLIGHT8, Ambient));
static_assert(offsetof(gfx::Light, Position) == offsetof(D3DLIGHT8, Position));
static_assert(offsetof(gfx::Light, Direction) == offsetof(D3DLIGHT8, Direction));
static_assert(offsetof(gfx::Light, Range) == offsetof(D3DLIGHT8, Range));
static_assert(offsetof(gfx::Light, Phi) == offsetof(D3DLIGHT8, Phi));
// Direct3D writes straight into this record in GetDesc and GetLevelDesc, so a shorter one would be
// written past its end.
static_assert(sizeof(gfx::SurfaceDesc) == sizeof(D3DSURFACE_DESC));
static_assert(offsetof(gfx::SurfaceDesc, Size) == offsetof(D3DSURFACE_DESC, Size));
static_assert(offsetof(gfx::SurfaceDesc, Width) == offsetof(D3DSURFACE_DESC, Width));
static_assert(offsetof(gfx::SurfaceDesc, Height) == offsetof(D3DSURFACE_DESC, Height));
static_assert(sizeof(gfx::BufferDesc) == sizeof(D3DVERTEXBUFFER_DESC));
static_assert(offsetof(gfx::BufferDesc, FVF) == offsetof(D3DVERTEXBUFFER_DESC, FVF));
static_assert(sizeof(gfx::LockedRect) == sizeof(D3DLOCKED_RECT));
static_assert(offsetof(gfx::LockedRect, pBits) == offsetof(D3DLOCKED_RECT, pBits));
// One Rect serves two native types: the LockRect calls pass it as RECT, Clear as D3DRECT. Both are
// four 32-bit integers, the two corners in the same order.
static_assert(sizeof(gfx::Rect) == sizeof(RECT) && sizeof(gfx::Rect) == sizeof(D3DRECT));
// Same size, yet DWORD is unsigned long and so a distinct type. That is why the getters below read
// into a local DWORD and shader tokens need a pointer cast.
static_assert(sizeof(DWORD) == sizeof(uint32_t));
// Enums are cast by number with no table between. These are samples, so a value added to a gfx
// enum must carry Direct3D's own number.
static_assert(uint32_t(gfx::TransformState::WORLD) == uint32_t(D3DTS_WORLD));
static_assert(uint32_t(gfx::Format::DXT3) == uint32_t(D3DFMT_DXT3));
static_assert(uint32_t(gfx::RenderState::BLENDOP) == uint32_t(D3DRS_BLENDOP));
static_assert(uint32_t(gfx::TextureStageState::RESULTARG) == uint32_t(D3DTSS_RESULTARG));
static_assert(uint32_t(gfx::CubeFace::NEGATIVE_Z) == uint32_t(D3DCUBEMAP_FACE_NEGATIVE_Z));
static_assert(uint32_t(gfx::Pool::SCRATCH) == uint32_t(D3DPOOL_SCRATCH));
static_assert(gfx::Fvf::XYZRHW == D3DFVF_XYZRHW && gfx::Fvf::TEX1 == D3DFVF_TEX1);

namespace {

// Takes the pointer by reference and clears it, so a null pointer or a second call does nothing.
template <typename T>
void ReleaseNative(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

D3DFORMAT Native(gfx::Format f) { return static_cast<D3DFORMAT>(f); }
D3DPOOL Native(gfx::Pool p) { return static_cast<D3DPOOL>(p); }
// A null rect stays null, which Direct3D reads as the whole surface or level.
const RECT* Native(const gfx::Rect* r) { return reinterpret_cast<const RECT*>(r); }
D3DLOCKED_RECT* Native(gfx::LockedRect* r) { return reinterpret_cast<D3DLOCKED_RECT*>(r); }
D3DSURFACE_DESC* Native(gfx::SurfaceDesc* d) { return reinterpret_cast<D3DSURFACE_DESC*>(d); }

// Copied field by field, since this record is not among those checked above. A field added to
// gfx::PresentParameters reaches Direct3D only if it is copied here; until then it stays zero.
D3DPRESENT_PARAMETERS ToNative(const gfx::PresentParameters& p) {
  D3DPRESENT_PARAMETERS n = {};
  n.BackBufferWidth = p.BackBufferWidth;
  n.BackBufferHeight = p.BackBufferHeight;
  n.BackBufferFormat = Native(p.BackBufferFormat);
  n.BackBufferCount = p.BackBufferCount;
  n.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(p.MultiSampleType);
  n.SwapEffect = static_cast<D3DSWAPEFFECT>(p.SwapEffect);
  n.hDeviceWindow = static_cast<HWND>(p.hDeviceWindow);
  n.Windowed = p.Windowed;
  n.EnableAutoDepthStencil = p.EnableAutoDepthStencil;
  n.AutoDepthStencilFormat = Native(p.AutoDepthStencilFormat);
  n.Flags = p.Flags;
  n.FullScreen_RefreshRateInHz = p.FullScreen_RefreshRateInHz;
  n.FullScreen_PresentationInterval = p.FullScreen_PresentationInterval;
  return n;
}

// Takes over the reference it is given: the constructor adds none and the destructor releases one.
// The pointer must not be null, as the methods use it untested.
class D3D8Surface : public gfx::Surface {
 public:
  explicit D3D8Surface(IDirect3DSurface8* s) : s_(s) {}
  HRESULT GetDesc(gfx::SurfaceDesc* desc) override { return s_->GetDesc(Native(desc)); }
  HRESULT LockRect(gfx::LockedRect* locked, const gfx::Rect* rect, uint32_t flags) override {
    return s_->LockRect(Native(locked), Native(rect), flags);
  }
  HRESULT UnlockRect() override { return s_->UnlockRect(); }

 private:
  // Private, so code holding a D3D8Surface can't delete it directly or put one on the stack; its
  // end comes through the base class. The other wrappers do the same.
  ~D3D8Surface() override { ReleaseNative(s_); }
  IDirect3DSurface8* s_;
};

class D3D8Texture : public gfx::Texture {
 public:
  explicit D3D8Texture(IDirect3DTexture8* t) : t_(t) {}
  uint32_t GetLevelCount() override { return t_->GetLevelCount(); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* desc) override {
    return t_->GetLevelDesc(level, Native(desc));
  }
  HRESULT LockRect(uint32_t level, gfx::LockedRect* locked, const gfx::Rect* rect,
                   uint32_t flags) override {
    return t_->LockRect(level, Native(locked), Native(rect), flags);
  }
  HRESULT UnlockRect(uint32_t level) override { return t_->UnlockRect(level); }
  // Lends the pointer without adding a reference, so it is good only while the wrapper lives.
  // SetTexture passes it on at once.
  IDirect3DTexture8* Get() const { return t_; }

 private:
  ~D3D8Texture() override { ReleaseNative(t_); }
  IDirect3DTexture8* t_;
};

// Apart from D3D8Texture because each lock names a face as well as a level; every face and level
// locked is unlocked with the same pair.
class D3D8CubeTexture : public gfx::CubeTexture {
 public:
  explicit D3D8CubeTexture(IDirect3DCubeTexture8* t) : t_(t) {}
  uint32_t GetLevelCount() override { return t_->GetLevelCount(); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* desc) override {
    return t_->GetLevelDesc(level, Native(desc));
  }
  HRESULT LockRect(gfx::CubeFace face, uint32_t level, gfx::LockedRect* locked,
                   const gfx::Rect* rect, uint32_t flags) override {
    return t_->LockRect(static_cast<D3DCUBEMAP_FACES>(face), level, Native(locked),
                        Native(rect), flags);
  }
  HRESULT UnlockRect(gfx::CubeFace face, uint32_t level) override {
    return t_->UnlockRect(static_cast<D3DCUBEMAP_FACES>(face), level);
  }
  IDirect3DCubeTexture8* Get() const { return t_; }

 private:
  ~D3D8CubeTexture() override { ReleaseNative(t_); }
  IDirect3DCubeTexture8* t_;
};

class D3D8VertexBuffer : public gfx::VertexBuffer {
 public:
  explicit D3D8VertexBuffer(IDirect3DVertexBuffer8* b) : b_(b) {}
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
    return b_->Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return b_->Unlock(); }
  HRESULT GetDesc(gfx::BufferDesc* desc) override {
    // Direct3D fills our record directly, which the BufferDesc asserts above allow.
    return b_->GetDesc(reinterpret_cast<D3DVERTEXBUFFER_DESC*>(desc));
  }
  IDirect3DVertexBuffer8* Get() const { return b_; }

 private:
  ~D3D8VertexBuffer() override { ReleaseNative(b_); }
  IDirect3DVertexBuffer8* b_;
};

class D3D8IndexBuffer : public gfx::IndexBuffer {
 public:
  explicit D3D8IndexBuffer(IDirect3DIndexBuffer8* b) : b_(b) {}
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override {
    return b_->Lock(offset, size, data, flags);
  }
  HRESULT Unlock() override { return b_->Unlock(); }
  HRESULT GetDesc(gfx::BufferDesc* desc) override {
    // The native index buffer record has no FVF field and so is shorter than gfx::BufferDesc. It
    // can't be filled through a cast like the vertex buffer's and is copied instead.
    D3DINDEXBUFFER_DESC n = {};
    HRESULT hr = b_->GetDesc(&n);
    // On failure desc is left as the caller had it.
    if (FAILED(hr)) return hr;
    desc->Format = static_cast<gfx::Format>(n.Format);
    desc->Type = static_cast<gfx::ResourceType>(n.Type);
    desc->Usage = n.Usage;
    desc->Pool = static_cast<gfx::Pool>(n.Pool);
    desc->Size = n.Size;
    // Indices have no vertex format; 0 keeps the shared field from holding an old value.
    desc->FVF = 0;
    return S_OK;
  }
  IDirect3DIndexBuffer8* Get() const { return b_; }

 private:
  ~D3D8IndexBuffer() override { ReleaseNative(b_); }
  IDirect3DIndexBuffer8* b_;
};

// Owns one reference to the device and one to the Direct3D object it came from, which
// SupportsTextureFormat still needs after creation.
class D3D8Device : public gfx::Device {
 public:
  D3D8Device(IDirect3D8* d3d, IDirect3DDevice8* device, UINT adapter, D3DDEVTYPE type,
             D3DFORMAT adapterFormat)
      : d3d_(d3d), dev_(device), adapter_(adapter), type_(type), adapterFormat_(adapterFormat) {
    // The caller keeps its own reference to d3d, so the wrapper adds one for the destructor to
    // give back. The device gets no AddRef: the reference from its creation is taken over.
    d3d_->AddRef();
  }
  IDirect3DDevice8* Get() const { return dev_; }

  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        gfx::Format format, gfx::Pool pool, gfx::Texture** out) override {
    *out = nullptr;
    // The four Create methods share this pattern: out is cleared, the native object goes into a
    // local, and a wrapper is made only on success. A failed call thus leaves out null.
    IDirect3DTexture8* t = nullptr;
    HRESULT hr = dev_->CreateTexture(width, height, levels, usage, Native(format), Native(pool), &t);
    // The new wrapper takes over the single reference CreateTexture returned.
    if (SUCCEEDED(hr)) *out = new D3D8Texture(t);
    return hr;
  }
  HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, gfx::Format format,
                            gfx::Pool pool, gfx::CubeTexture** out) override {
    *out = nullptr;
    IDirect3DCubeTexture8* t = nullptr;
    HRESULT hr = dev_->CreateCubeTexture(edge, levels, usage, Native(format), Native(pool), &t);
    if (SUCCEEDED(hr)) *out = new D3D8CubeTexture(t);
    return hr;
  }
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool,
                             gfx::VertexBuffer** out) override {
    *out = nullptr;
    IDirect3DVertexBuffer8* b = nullptr;
    HRESULT hr = dev_->CreateVertexBuffer(length, usage, fvf, Native(pool), &b);
    if (SUCCEEDED(hr)) *out = new D3D8VertexBuffer(b);
    return hr;
  }
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, gfx::Format format, gfx::Pool pool,
                            gfx::IndexBuffer** out) override {
    *out = nullptr;
    IDirect3DIndexBuffer8* b = nullptr;
    HRESULT hr = dev_->CreateIndexBuffer(length, usage, Native(format), Native(pool), &b);
    if (SUCCEEDED(hr)) *out = new D3D8IndexBuffer(b);
    return hr;
  }
  HRESULT GetBackBuffer(uint32_t index, gfx::BackBufferType type, gfx::Surface** out) override {
    *out = nullptr;
    IDirect3DSurface8* s = nullptr;
    HRESULT hr = dev_->GetBackBuffer(index, static_cast<D3DBACKBUFFER_TYPE>(type), &s);
    // GetBackBuffer adds a reference to the surface, which the wrapper now holds. It must be
    // released before Reset, which fails while a back buffer is still referenced.
    if (SUCCEEDED(hr)) *out = new D3D8Surface(s);
    return hr;
  }
  bool SupportsTextureFormat(gfx::Format format) override {
    // Asks about a plain texture, with no usage flags, beside the adapter format given at
    // construction. Any failure code counts as not supported.
    return SUCCEEDED(d3d_->CheckDeviceFormat(adapter_, type_, adapterFormat_, 0, D3DRTYPE_TEXTURE,
                                             Native(format)));
  }
  // Its fog ends the pixel: nothing can be added after it in the same pass.
  bool SupportsAddedLight() override { return false; }
  // Its sampling is the stages' states, as the passes set them.
  bool SupportsPassMipFilter() override { return false; }
  // It draws every face CULLMODE lets through, as the passes set it.
  bool SupportsPassCull() override { return false; }
  bool PrefersNoOverdraw() override { return false; }
  // Never called: the capabilities above say no.
  HRESULT SetAddedLight(bool) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPassMipFilter(uint32_t) override { return D3DERR_INVALIDCALL; }
  HRESULT SetPassCull(uint32_t) override { return D3DERR_INVALIDCALL; }

  HRESULT SetRenderState(gfx::RenderState state, uint32_t value) override {
    return dev_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
  }
  HRESULT GetRenderState(gfx::RenderState state, uint32_t* value) override {
    // Starts at 0 so that value gets a defined number even if the call fails and writes nothing.
    DWORD v = 0;
    HRESULT hr = dev_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), &v);
    *value = v;
    return hr;
  }
  HRESULT SetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t value) override {
    return dev_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
  }
  HRESULT GetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t* value) override {
    DWORD v = 0;
    HRESULT hr =
        dev_->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), &v);
    *value = v;
    return hr;
  }
  HRESULT SetTransform(gfx::TransformState state, const core::Matrix* matrix) override {
    // The matrix goes over as it lies in memory, without transposing.
    return dev_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state),
                              reinterpret_cast<const D3DMATRIX*>(matrix));
  }
  HRESULT SetMaterial(const gfx::Material* material) override {
    return dev_->SetMaterial(reinterpret_cast<const D3DMATERIAL8*>(material));
  }
  HRESULT SetLight(uint32_t index, const gfx::Light* light) override {
    return dev_->SetLight(index, reinterpret_cast<const D3DLIGHT8*>(light));
  }
  HRESULT LightEnable(uint32_t index, bool enable) override {
    return dev_->LightEnable(index, enable ? TRUE : FALSE);
  }

  // Direct3D 8 reads the tokens itself and takes no lengths.
  HRESULT CreateVertexShaderSized(const uint32_t* declaration, size_t, const uint32_t* function,
                                  size_t, uint32_t* handle, uint32_t usage) override {
    // A null function stays null through the cast, which Direct3D 8 takes as the fixed-function
    // pipeline with this declaration. After a failure the handle is 0, never a leftover.
    DWORD h = 0;
    HRESULT hr = dev_->CreateVertexShader(reinterpret_cast<const DWORD*>(declaration),
                                          reinterpret_cast<const DWORD*>(function), &h, usage);
    *handle = SUCCEEDED(hr) ? h : 0;
    return hr;
  }
  HRESULT DeleteVertexShader(uint32_t handle) override { return dev_->DeleteVertexShader(handle); }
  // Direct3D 8 takes shader handles and vertex format codes through this one call and tells them
  // apart itself.
  HRESULT SetVertexShader(uint32_t handleOrFvf) override {
    return dev_->SetVertexShader(handleOrFvf);
  }
  // count is in registers of four floats, not bytes: a 4x4 matrix is count 4, or 64 bytes at data.
  HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override {
    return dev_->SetVertexShaderConstant(reg, data, count);
  }

  HRESULT SetStreamSource(uint32_t stream, gfx::VertexBuffer* buffer, uint32_t stride) override {
    // The cast gives null both for a null buffer and for one of another device's class. Null is
    // passed on and unbinds the stream; the foreign buffer is refused before its memory is taken
    // for ours.
    auto* b = dynamic_cast<D3D8VertexBuffer*>(buffer);
    if (buffer && !b) return D3DERR_INVALIDCALL;
    return dev_->SetStreamSource(stream, b ? b->Get() : nullptr, stride);
  }
  HRESULT SetIndices(gfx::IndexBuffer* buffer, uint32_t baseVertexIndex) override {
    auto* b = dynamic_cast<D3D8IndexBuffer*>(buffer);
    if (buffer && !b) return D3DERR_INVALIDCALL;
    // In Direct3D 8 the base vertex is set here and not in the draw call, so drawing from another
    // base needs another SetIndices.
    return dev_->SetIndices(b ? b->Get() : nullptr, baseVertexIndex);
  }
  HRESULT SetTexture(uint32_t stage, gfx::BaseTexture* texture) override {
    // The two texture wrappers have no common way to the native pointer, so each class is tried in
    // turn. A null texture passes all three tests, leaves native null and clears the stage.
    IDirect3DBaseTexture8* native = nullptr;
    if (auto* t = dynamic_cast<D3D8Texture*>(texture)) {
      native = t->Get();
    } else if (auto* c = dynamic_cast<D3D8CubeTexture*>(texture)) {
      native = c->Get();
    } else if (texture) {
      return D3DERR_INVALIDCALL;
    }
    return dev_->SetTexture(stage, native);
  }
  HRESULT DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex,
                        uint32_t primitiveCount) override {
    // The count is of primitives, not vertices: 2 triangles of a list read 6 vertices, 2 of a
    // strip read 4.
    return dev_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), startVertex, primitiveCount);
  }
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t primitiveCount) override {
    // minIndex and numVertices bound the vertices the indices may reach, counted from the base
    // given to SetIndices; startIndex is a place in the index buffer.
    return dev_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type), minIndex, numVertices,
                                      startIndex, primitiveCount);
  }
  HRESULT Clear(uint32_t count, const gfx::Rect* rects, uint32_t flags, gfx::D3DCOLOR color,
                float z, uint32_t stencil) override {
    // A count of 0 with null rects clears the whole target.
    return dev_->Clear(count, reinterpret_cast<const D3DRECT*>(rects), flags, color, z, stencil);
  }
  HRESULT BeginScene() override { return dev_->BeginScene(); }
  HRESULT EndScene() override { return dev_->EndScene(); }
  // The four nulls mean the whole back buffer, the whole client area, the device's own window and
  // no dirty region.
  HRESULT Present() override { return dev_->Present(nullptr, nullptr, nullptr, nullptr); }
  HRESULT TestCooperativeLevel() override { return dev_->TestCooperativeLevel(); }
  // Resources in the default pool must be released before this call, or Direct3D refuses it.
  HRESULT Reset(gfx::PresentParameters* params) override {
    D3DPRESENT_PARAMETERS n = ToNative(*params);
    HRESULT hr = dev_->Reset(&n);
    // Direct3D fills in what it chose (a windowed back buffer's size).
    params->BackBufferWidth = n.BackBufferWidth;
    // Copied back whatever the result, so check the returned status before relying on the sizes. A
    // windowed request of 0 by 0 comes back as the window's client size.
    params->BackBufferHeight = n.BackBufferHeight;
    params->BackBufferFormat = static_cast<gfx::Format>(n.BackBufferFormat);
    return hr;
  }

 private:
  ~D3D8Device() override {
    // Device first, then the object it came from: the reverse of the order in which they were
    // obtained.
    ReleaseNative(dev_);
    ReleaseNative(d3d_);
  }
  IDirect3D8* d3d_;
  IDirect3DDevice8* dev_;
  // This and the next two fields serve only the format question in SupportsTextureFormat; Reset
  // leaves them as they are.
  UINT adapter_;
  D3DDEVTYPE type_;
  D3DFORMAT adapterFormat_;
};

using Direct3DCreate8Fn = IDirect3D8*(WINAPI*)(UINT);

}  // namespace

// Loaded at run time, so a system without the library gets null here instead of a program that
// won't start.
Direct3D8* Direct3D8::Create(UINT sdkVersion) {
  HMODULE module = LoadLibraryA("d3d8.dll");
  if (!module) return nullptr;
  // GetProcAddress returns a pointer to a function of another signature; going through void*
  // avoids a compiler warning about casting between the two.
  auto create = reinterpret_cast<Direct3DCreate8Fn>(
      reinterpret_cast<void*>(GetProcAddress(module, "Direct3DCreate8")));
  // Null if the export is missing or if Direct3D turns down the SDK version; both end the same way
  // below.
  IDirect3D8* d3d = create ? create(sdkVersion) : nullptr;
  if (!d3d) {
    // Unloading is possible here because no object from the library exists yet, unlike in the
    // destructor.
    FreeLibrary(module);
    return nullptr;
  }
  return new Direct3D8(module, d3d);
}

// d3d8.dll stays loaded: textures and buffers may be released after the
// Direct3D object (a scene outlives its device), and their code lives there.
Direct3D8::~Direct3D8() { ReleaseNative(d3d_); }

// params goes in as the request and comes back with the back buffer Direct3D chose. adapterFormat
// takes no part in the creation; it is only stored by the wrapper.
HRESULT CreateDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                     DWORD behaviour, D3DFORMAT adapterFormat, gfx::PresentParameters* params,
                     gfx::Device** out) {
  *out = nullptr;
  D3DPRESENT_PARAMETERS pp = ToNative(*params);
  IDirect3DDevice8* device = nullptr;
  HRESULT hr = d3d->CreateDevice(adapter, type, focusWindow, behaviour, &pp, &device);
  // Here a failure leaves params untouched and out null, whereas Reset writes params back even
  // then.
  if (FAILED(hr)) return hr;
  params->BackBufferWidth = pp.BackBufferWidth;
  params->BackBufferHeight = pp.BackBufferHeight;
  params->BackBufferFormat = static_cast<gfx::Format>(pp.BackBufferFormat);
  *out = WrapDevice(d3d, device, adapter, type, adapterFormat);
  return S_OK;
}

// Takes over the caller's reference to device, so the caller must not release it as well. The
// caller's reference to d3d stays its own, since the constructor adds another.
gfx::Device* WrapDevice(IDirect3D8* d3d, IDirect3DDevice8* device, UINT adapter, D3DDEVTYPE type,
                        D3DFORMAT adapterFormat) {
  return new D3D8Device(d3d, device, adapter, type, adapterFormat);
}

// Gives null for a null device or for a gfx::Device of another class. The pointer is lent without
// a reference and lasts as long as the wrapper, so the caller must not release it.
IDirect3DDevice8* NativeDevice(gfx::Device* device) {
  auto* d = dynamic_cast<D3D8Device*>(device);
  return d ? d->Get() : nullptr;
}

}  // namespace win32
