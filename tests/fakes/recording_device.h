// RecordingDevice: a Device for tests. It keeps every resource in memory
// (Lock/Unlock work and contents can be read back), records every call in
// order, tracks the current states and counts live objects, so a test can
// assert both the call sequence and that nothing leaks.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"
#include "gfx/ref.h"

namespace fakes {

struct Call {
  std::string name;
  std::vector<double> args;   // numbers; objects appear as their serial (0 = null)
  std::vector<float> floats;  // constants, matrices, materials
  std::string Text() const;   // e.g. "SetRenderState(27,0)"
};

// What was bound when a draw call ran.
struct DrawRecord {
  size_t callIndex = 0;
  uint32_t shader = 0;
  std::array<uint32_t, 4> streams{};  // serials
  std::array<uint32_t, 4> strides{};
  uint32_t indices = 0;
  uint32_t texture0 = 0;
  std::array<float, 96 * 4> constants{};
  // Contents of the bound streams (FNV-1a of their bytes), when the device
  // was asked to hash them; 0 otherwise.
  std::array<uint64_t, 4> streamHashes{};
  // Lights that light this draw: enabled, and holding one of the device's
  // light slots (bit i for light i).
  uint32_t litLights = 0;
  // With hashing on: the states in force (render, stage, transforms,
  // material, lit lights) and texture 0's top level (every face of a cube).
  uint64_t stateHash = 0;
  uint64_t texture0Hash = 0;
};

class RecordingDevice;

// Every object the device creates carries a serial number and counts itself live.
class Tracked {
 public:
  Tracked(RecordingDevice* owner, const char* kind);
  virtual ~Tracked();
  uint32_t Serial() const { return serial_; }
  const char* Kind() const { return kind_; }

 protected:
  // Whether an injected fault fails this call (locks count as creations).
  bool FailThisCall();

 private:
  RecordingDevice* owner_;
  uint32_t serial_;
  const char* kind_;
};

class MemVertexBuffer : public gfx::VertexBuffer, public Tracked {
 public:
  MemVertexBuffer(RecordingDevice* d, uint32_t len, uint32_t usage, uint32_t fvf, gfx::Pool pool);
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(gfx::BufferDesc* desc) override;
  std::vector<uint8_t> bytes;
  gfx::BufferDesc desc;
  int lockCount = 0;
  bool locked = false;
};

class MemIndexBuffer : public gfx::IndexBuffer, public Tracked {
 public:
  MemIndexBuffer(RecordingDevice* d, uint32_t len, uint32_t usage, gfx::Format fmt,
                 gfx::Pool pool);
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(gfx::BufferDesc* desc) override;
  std::vector<uint8_t> bytes;
  gfx::BufferDesc desc;
  bool locked = false;
};

struct MemLevel {
  uint32_t width = 0, height = 0, pitch = 0;
  std::vector<uint8_t> bytes;
};

class MemTexture : public gfx::Texture, public Tracked {
 public:
  MemTexture(RecordingDevice* d, uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
             gfx::Format fmt, gfx::Pool pool);
  uint32_t GetLevelCount() override { return uint32_t(levels.size()); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* desc) override;
  HRESULT LockRect(uint32_t level, gfx::LockedRect* locked, const gfx::Rect* rect,
                   uint32_t flags) override;
  HRESULT UnlockRect(uint32_t level) override;
  gfx::Format format;
  uint32_t usage;
  gfx::Pool pool;
  std::vector<MemLevel> levels;
};

class MemCubeTexture : public gfx::CubeTexture, public Tracked {
 public:
  MemCubeTexture(RecordingDevice* d, uint32_t edge, uint32_t levels, uint32_t usage,
                 gfx::Format fmt, gfx::Pool pool);
  uint32_t GetLevelCount() override { return uint32_t(faces[0].size()); }
  HRESULT GetLevelDesc(uint32_t level, gfx::SurfaceDesc* desc) override;
  HRESULT LockRect(gfx::CubeFace face, uint32_t level, gfx::LockedRect* locked,
                   const gfx::Rect* rect, uint32_t flags) override;
  HRESULT UnlockRect(gfx::CubeFace face, uint32_t level) override;
  gfx::Format format;
  uint32_t usage;
  gfx::Pool pool;
  std::array<std::vector<MemLevel>, 6> faces;
};

class MemSurface : public gfx::Surface, public Tracked {
 public:
  MemSurface(RecordingDevice* d, uint32_t w, uint32_t h, gfx::Format fmt);
  HRESULT GetDesc(gfx::SurfaceDesc* desc) override;
  HRESULT LockRect(gfx::LockedRect* locked, const gfx::Rect* rect, uint32_t flags) override;
  HRESULT UnlockRect() override;
  gfx::SurfaceDesc desc;
  std::vector<uint8_t> bytes;
};

struct ShaderRecord {
  std::vector<uint32_t> declaration;
  std::vector<uint32_t> function;
  bool deleted = false;
};

class RecordingDevice : public gfx::Device {
 public:
  // Devices are reference counted like every device object; tests usually
  // keep one on the stack, so the count starting at 1 is never released.
  RecordingDevice(uint32_t backBufferWidth = 640, uint32_t backBufferHeight = 480);
  ~RecordingDevice() override;

  // Failure injection for the creation calls: the n-th following creation fails.
  void FailNextCreations(int count) { failCreations_ = count; }
  // Fault injection by number: creation call n (1 = the first this device
  // sees) fails with E_OUTOFMEMORY, the others succeed; 0 turns it off.
  // Creation calls are CreateTexture, CreateCubeTexture, CreateVertexBuffer,
  // CreateIndexBuffer, CreateVertexShader and every Lock / LockRect.
  void FailCreationNumber(uint64_t n) { failAt_ = n; }
  uint64_t CreationCalls() const { return creationCalls_; }
  // Draw records then carry a hash of each bound stream's bytes, of the
  // states in force and of texture 0.
  void SetHashStreams(bool on) { hashStreams_ = on; }
  // Reset deletes every vertex program and hands out the same handles again
  // (the OpenGL back-end's behaviour; Direct3D 8 keeps them).
  void SetResetDeletesShaders(bool on) { resetDeletesShaders_ = on; }
  // Wine 8's Direct3D 8: a light still enabled when the device is reset keeps
  // one of the device's eight light slots for good, although the reset turns
  // it off. Once they are all taken, a light enabled later reports itself
  // enabled but lights nothing.
  void SetResetKeepsLightSlots(bool on) { resetKeepsLightSlots_ = on; }
  // Vertex programs created and not deleted (also counted in LiveObjects).
  int LiveShaders() const { return liveShaders_; }
  void SetSupportsDxt3(bool on) { supportsDxt3_ = on; }
  // Whether the device claims the added light (the OpenGL device's way of
  // fusing a lit pass and its caustic pass); off, as on Direct3D 8.
  void SetSupportsAddedLight(bool on) { supportsAddedLight_ = on; }
  // Whether it takes a mip filter per pass (SetPassMipFilter); off likewise.
  void SetSupportsPassMipFilter(bool on) { supportsPassMipFilter_ = on; }
  // Whether it takes a cull mode per pass (SetPassCull); off likewise.
  void SetSupportsPassCull(bool on) { supportsPassCull_ = on; }
  // Whether it asks for what a later draw covers to be left out; off likewise.
  void SetPrefersNoOverdraw(bool on) { prefersNoOverdraw_ = on; }
  void SetBackBufferSize(uint32_t w, uint32_t h) { bbWidth_ = w; bbHeight_ = h; }

  // Observation.
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallTexts() const;
  std::vector<std::string> CallNames() const;
  const std::vector<DrawRecord>& Draws() const { return draws_; }
  void ClearCalls() { calls_.clear(); draws_.clear(); }
  // Like Direct3D, the device holds a reference to what is bound; this drops
  // them so a test can count what its own code still holds.
  void ReleaseBindings();
  int LiveObjects() const { return live_ + liveShaders_; }
  std::map<std::string, int> LiveByKind() const;
  uint32_t RenderStateValue(gfx::RenderState s) const;  // Direct3D default when unset
  uint32_t StageStateValue(uint32_t stage, gfx::TextureStageState s) const;
  const core::Matrix& TransformValue(gfx::TransformState s) const;
  const float* Constant(uint32_t reg) const { return &constants_[reg * 4]; }
  uint32_t CurrentShader() const { return shader_; }
  gfx::BaseTexture* CurrentTexture(uint32_t stage) const { return textures_[stage].Get(); }
  gfx::VertexBuffer* CurrentStream(uint32_t s) const { return streams_[s].Get(); }
  gfx::IndexBuffer* CurrentIndices() const { return indices_.Get(); }
  const gfx::Material& CurrentMaterial() const { return material_; }
  const gfx::Light& LightValue(uint32_t i) const { return lights_[i]; }
  bool LightEnabled(uint32_t i) const { return lightEnabled_[i]; }
  // Enabled and holding a light slot: what a draw is lit by.
  bool LightLit(uint32_t i) const { return lightSlot_[i] >= 0; }
  const ShaderRecord* Shader(uint32_t handle) const;
  static uint32_t SerialOf(const void* object);

  // gfx::Device
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        gfx::Format format, gfx::Pool pool, gfx::Texture** out) override;
  HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, gfx::Format format,
                            gfx::Pool pool, gfx::CubeTexture** out) override;
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool,
                             gfx::VertexBuffer** out) override;
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, gfx::Format format, gfx::Pool pool,
                            gfx::IndexBuffer** out) override;
  HRESULT GetBackBuffer(uint32_t index, gfx::BackBufferType type, gfx::Surface** out) override;
  bool SupportsTextureFormat(gfx::Format format) override;
  bool SupportsAddedLight() override { return supportsAddedLight_; }
  bool SupportsPassMipFilter() override { return supportsPassMipFilter_; }
  bool SupportsPassCull() override { return supportsPassCull_; }
  bool PrefersNoOverdraw() override { return prefersNoOverdraw_; }
  HRESULT SetAddedLight(bool on) override;
  HRESULT SetPassMipFilter(uint32_t passMip) override;
  HRESULT SetPassCull(uint32_t cull) override;
  HRESULT SetRenderState(gfx::RenderState state, uint32_t value) override;
  HRESULT GetRenderState(gfx::RenderState state, uint32_t* value) override;
  HRESULT SetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t value) override;
  HRESULT GetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t* value) override;
  HRESULT SetTransform(gfx::TransformState state, const core::Matrix* matrix) override;
  HRESULT SetMaterial(const gfx::Material* material) override;
  HRESULT SetLight(uint32_t index, const gfx::Light* light) override;
  HRESULT LightEnable(uint32_t index, bool enable) override;
  // Like the OpenGL device, refuses a stream that does not end within its
  // tokens (recorded as a CreateVertexShader that failed).
  HRESULT CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                  const uint32_t* function, size_t functionTokens,
                                  uint32_t* handle, uint32_t usage) override;
  HRESULT DeleteVertexShader(uint32_t handle) override;
  HRESULT SetVertexShader(uint32_t handleOrFvf) override;
  HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
  HRESULT SetStreamSource(uint32_t stream, gfx::VertexBuffer* buffer, uint32_t stride) override;
  HRESULT SetIndices(gfx::IndexBuffer* buffer, uint32_t baseVertexIndex) override;
  HRESULT SetTexture(uint32_t stage, gfx::BaseTexture* texture) override;
  HRESULT DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex,
                        uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t primitiveCount) override;
  HRESULT Clear(uint32_t count, const gfx::Rect* rects, uint32_t flags, gfx::D3DCOLOR color,
                float z, uint32_t stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(gfx::PresentParameters* params) override;

  // Scripted results for the frame calls.
  HRESULT beginSceneResult = S_OK;
  HRESULT cooperativeLevel = S_OK;

 private:
  // CreateVertexShaderSized once the streams are known to end in range.
  HRESULT CreateShader(const uint32_t* declaration, const uint32_t* function, uint32_t* handle,
                       uint32_t usage);
  friend class Tracked;
  void Record(const char* name, std::vector<double> args, std::vector<float> floats = {});
  bool FailCreation();
  bool FailNumbered();
  void RecordDraw();

  std::vector<Call> calls_;
  std::vector<DrawRecord> draws_;
  int live_ = 0;
  std::map<uint32_t, const Tracked*> liveObjects_;
  uint32_t nextSerial_ = 1;
  int failCreations_ = 0;
  uint64_t failAt_ = 0, creationCalls_ = 0;
  bool hashStreams_ = false;
  bool resetDeletesShaders_ = false;
  int liveShaders_ = 0;
  bool supportsDxt3_ = true;
  bool supportsAddedLight_ = false;
  bool supportsPassMipFilter_ = false;
  bool supportsPassCull_ = false;
  bool prefersNoOverdraw_ = false;
  uint32_t bbWidth_, bbHeight_;

  std::map<uint32_t, uint32_t> renderStates_;
  std::map<uint64_t, uint32_t> stageStates_;
  std::map<uint32_t, core::Matrix> transforms_;
  std::array<float, 96 * 4> constants_{};
  uint32_t shader_ = 0;
  std::vector<ShaderRecord> shaders_;
  // What is bound holds a reference, as Direct3D's bindings do.
  std::array<gfx::Ref<gfx::BaseTexture>, 8> textures_{};
  std::array<gfx::Ref<gfx::VertexBuffer>, 16> streams_{};
  std::array<uint32_t, 16> strides_{};
  gfx::Ref<gfx::IndexBuffer> indices_;
  gfx::Material material_{};
  std::array<gfx::Light, 8> lights_{};
  std::array<bool, 8> lightEnabled_{};
  bool resetKeepsLightSlots_ = false;
  static constexpr int kLightSlots = 8;
  std::array<int, 8> lightSlot_ = {-1, -1, -1, -1, -1, -1, -1, -1};  // -1: none
  std::array<bool, kLightSlots> slotTaken_{};
};

}  // namespace fakes
