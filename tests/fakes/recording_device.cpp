/*
 * Stands in for a Direct3D 8 device in memory, so a test can see what a renderer asked of it. Most
 * device calls append a Call to one log, then change a small model of the state: bound objects,
 * render states, transforms, lights, constants and shaders. Each draw also stores a DrawRecord
 * that snapshots this model and points back to its entry in the log. Buffers and textures keep
 * real bytes and register with the device under a serial number, so logs can name them and leaks
 * can be counted. Creations and buffer or texture locks share one counter, through which a test
 * picks the call that fails.
 */
#include "tests/fakes/recording_device.h"

#include <cstdio>
#include <cstring>

#include "assets/mip_chain.h"
#include "gfx/vs_tokens.h"

namespace fakes {

using namespace gfx;

namespace {
// Call arguments are stored as doubles, which hold every 32-bit serial, handle or flag word
// exactly. A null object is logged as 0.
double Num(const void* object) { return RecordingDevice::SerialOf(object); }
// The number itself is logged, widened to double, so a depth of 1.0f appears in the text as 1.
double Bits(float f) { return f; }

// FNV-1a, continued from h.
uint64_t Hash(uint64_t h, const void* data, size_t size) {
  // Passing an earlier result as h chains several blocks into one hash, which then depends on
  // their order. A size of 0 returns h unchanged.
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
constexpr uint64_t kHashStart = 1469598103934665603ull;

// CreateShader walks tokens without knowing their length, so the sized entry point uses these two
// scans to make sure that an end token lies within the caller's count.
bool DeclarationEndsWithin(const uint32_t* tokens, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (tokens[i] == VSD::End()) return true;
  return false;
}
// A comment's payload may hold any value, the end token too.
bool FunctionEndsWithin(const uint32_t* tokens, size_t count) {
  // The skip moves i onto the last payload token and the loop's ++i then steps past it. For a
  // comment of size 3 at index 5, i becomes 8 and the next token read is 9. A size that runs
  // beyond count ends the loop, and the function counts as having no end.
  for (size_t i = 0; i < count; ++i) {
    if (tokens[i] == VS::END) return true;
    if ((tokens[i] & 0xFFFFu) == VS::COMMENT)
      i += (tokens[i] & VS::COMMENT_SIZE_MASK) >> VS::COMMENT_SIZE_SHIFT;
  }
  return false;
}
}  // namespace

// Only args are printed, not the float payload. Nine significant digits show integers below a
// billion in full, while larger ones turn to exponent form: 4278190080 becomes 4.27819008e+09.
std::string Call::Text() const {
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.9g", i ? "," : "", args[i]);
    s += buf;
  }
  return s + ")";
}

// Serials follow creation order, so the same sequence of creations gives the same numbers in the
// log on each run, which raw pointers would not.
Tracked::Tracked(RecordingDevice* owner, const char* kind)
    : owner_(owner), serial_(owner->nextSerial_++), kind_(kind) {
  ++owner_->live_;
  owner_->liveObjects_[serial_] = this;
}
// Writes to the owner, so the device must outlive every object it created, including those a test
// still holds.
Tracked::~Tracked() {
  --owner_->live_;
  owner_->liveObjects_.erase(serial_);
}
// Lets locks draw from the same numbered sequence as creations, so a test can walk the failure
// point through both.
bool Tracked::FailThisCall() { return owner_->FailNumbered(); }

// A void pointer cannot be adjusted by the cast, so it must already hold the address of the
// object's RefCounted part. Null gives 0, and an object that is not Tracked gives 0xFFFFFFFF.
uint32_t RecordingDevice::SerialOf(const void* object) {
  if (!object) return 0;
  // Every object the recording device hands out is one of the Mem* types.
  auto* rc = static_cast<const RefCounted*>(object);
  if (auto* t = dynamic_cast<const Tracked*>(rc)) return t->Serial();
  return 0xFFFFFFFFu;
}

// --- buffers -------------------------------------------------------------

static HRESULT LockBytes(std::vector<uint8_t>& bytes, bool& locked, uint32_t offset,
                         uint32_t size, uint8_t** data) {
  // A second lock before Unlock is refused, and a refused lock leaves both the flag and *data
  // alone.
  if (!data || locked || offset > bytes.size()) return D3DERR_INVALIDCALL;
  // Size 0 asks for everything from offset on, so only the offset was checked for it. The sum is
  // made in 64 bits because offset 16 with size 0xFFFFFFF8 would wrap to 8 in 32 bits and pass.
  if (size != 0 && offset + uint64_t(size) > bytes.size()) return D3DERR_INVALIDCALL;
  locked = true;
  *data = bytes.data() + offset;
  return S_OK;
}

MemVertexBuffer::MemVertexBuffer(RecordingDevice* d, uint32_t len, uint32_t usage, uint32_t fvf,
                                 Pool pool)
    : Tracked(d, "VertexBuffer"), bytes(len) {
  desc.Format = Format::VERTEXDATA;
  desc.Type = ResourceType::VERTEXBUFFER;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.Size = len;
  desc.FVF = fvf;
}
HRESULT MemVertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) {
  // The failure test comes before validation, so even an invalid lock uses up a number in the
  // shared count.
  if (FailThisCall()) return E_OUTOFMEMORY;
  HRESULT hr = LockBytes(bytes, locked, offset, size, data);
  // Counts successful locks only, so injected failures and refused ranges do not show here.
  if (SUCCEEDED(hr)) ++lockCount;
  return hr;
}
HRESULT MemVertexBuffer::Unlock() {
  // An Unlock without a matching Lock is an error, which lets a test notice unbalanced pairs.
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return S_OK;
}
HRESULT MemVertexBuffer::GetDesc(BufferDesc* d) {
  *d = desc;
  return S_OK;
}

MemIndexBuffer::MemIndexBuffer(RecordingDevice* d, uint32_t len, uint32_t usage, Format fmt,
                               Pool pool)
    : Tracked(d, "IndexBuffer"), bytes(len) {
  desc.Format = fmt;
  desc.Type = ResourceType::INDEXBUFFER;
  desc.Usage = usage;
  desc.Pool = pool;
  desc.Size = len;
}
HRESULT MemIndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t) {
  if (FailThisCall()) return E_OUTOFMEMORY;
  return LockBytes(bytes, locked, offset, size, data);
}
HRESULT MemIndexBuffer::Unlock() {
  if (!locked) return D3DERR_INVALIDCALL;
  locked = false;
  return S_OK;
}
HRESULT MemIndexBuffer::GetDesc(BufferDesc* d) {
  *d = desc;
  return S_OK;
}

// --- textures ------------------------------------------------------------

static std::vector<MemLevel> MakeLevels(uint32_t w, uint32_t h, uint32_t levels, Format fmt) {
  // Zero asks for the full chain down to the smallest level; any other number is taken as given.
  if (levels == 0) levels = assets::FullMipLevelCount(w, h);
  std::vector<MemLevel> out;
  for (uint32_t i = 0; i < levels; ++i) {
    MemLevel l;
    l.width = w;
    l.height = h;
    if (IsBlockCompressed(fmt)) {
      // Block formats store 4x4 blocks, so both sides round up. A 5x5 DXT1 level needs 2x2 blocks
      // of 8 bytes, which is a pitch of 16 and 32 bytes in all; a 1x1 level still takes one whole
      // block. Pitch here is the length of a row of blocks, not of pixels.
      uint32_t bw = (w + 3) / 4, bh = (h + 3) / 4;
      l.pitch = bw * (fmt == Format::DXT1 ? 8 : 16);
      l.bytes.resize(size_t(l.pitch) * bh);
    } else {
      l.pitch = w * BytesPerPixel(fmt);
      l.bytes.resize(size_t(l.pitch) * h);
    }
    out.push_back(std::move(l));
    // Each side halves rounding down but stops at 1, so 8x2 is followed by 4x1, 2x1 and 1x1, and
    // no level becomes empty.
    w = w > 1 ? w / 2 : 1;
    h = h > 1 ? h / 2 : 1;
  }
  return out;
}

static void LevelDesc(const MemLevel& l, Format fmt, uint32_t usage, Pool pool, ResourceType type,
                      SurfaceDesc* d) {
  d->Format = fmt;
  d->Type = type;
  d->Usage = usage;
  d->Pool = pool;
  d->Size = uint32_t(l.bytes.size());
  d->Width = l.width;
  d->Height = l.height;
}

MemTexture::MemTexture(RecordingDevice* d, uint32_t w, uint32_t h, uint32_t n, uint32_t u,
                       Format fmt, Pool p)
    : Tracked(d, "Texture"), format(fmt), usage(u), pool(p), levels(MakeLevels(w, h, n, fmt)) {}
HRESULT MemTexture::GetLevelDesc(uint32_t level, SurfaceDesc* d) {
  if (level >= levels.size()) return D3DERR_INVALIDCALL;
  LevelDesc(levels[level], format, usage, pool, ResourceType::SURFACE, d);
  return S_OK;
}
// The rectangle and flags are ignored: pBits is the start of the level whatever part was asked
// for. Unlike the buffers, textures keep no locked flag, so nested locks succeed and UnlockRect
// checks only the level.
HRESULT MemTexture::LockRect(uint32_t level, LockedRect* locked, const Rect*, uint32_t) {
  if (FailThisCall()) return E_OUTOFMEMORY;
  if (level >= levels.size() || !locked) return D3DERR_INVALIDCALL;
  locked->Pitch = int32_t(levels[level].pitch);
  locked->pBits = levels[level].bytes.data();
  return S_OK;
}
HRESULT MemTexture::UnlockRect(uint32_t level) {
  return level < levels.size() ? S_OK : D3DERR_INVALIDCALL;
}

MemCubeTexture::MemCubeTexture(RecordingDevice* d, uint32_t edge, uint32_t n, uint32_t u,
                               Format fmt, Pool p)
    : Tracked(d, "CubeTexture"), format(fmt), usage(u), pool(p) {
  // Each face owns a separate chain of the same shape, which is why the level checks elsewhere can
  // look at face 0 alone.
  for (auto& f : faces) f = MakeLevels(edge, edge, n, fmt);
}
HRESULT MemCubeTexture::GetLevelDesc(uint32_t level, SurfaceDesc* d) {
  if (level >= faces[0].size()) return D3DERR_INVALIDCALL;
  LevelDesc(faces[0][level], format, usage, pool, ResourceType::SURFACE, d);
  return S_OK;
}
HRESULT MemCubeTexture::LockRect(CubeFace face, uint32_t level, LockedRect* locked, const Rect*,
                                 uint32_t) {
  if (FailThisCall()) return E_OUTOFMEMORY;
  uint32_t f = uint32_t(face);
  // The face is compared as unsigned and tested first, so an out-of-range value is refused before
  // it can index faces.
  if (f >= 6 || level >= faces[f].size() || !locked) return D3DERR_INVALIDCALL;
  locked->Pitch = int32_t(faces[f][level].pitch);
  locked->pBits = faces[f][level].bytes.data();
  return S_OK;
}
HRESULT MemCubeTexture::UnlockRect(CubeFace face, uint32_t level) {
  return uint32_t(face) < 6 && level < faces[0].size() ? S_OK : D3DERR_INVALIDCALL;
}

// Storage is four bytes per pixel whatever fmt says, which suits the X8R8G8B8 back buffer it is
// made for. A 1024x768 surface takes 3145728 bytes.
MemSurface::MemSurface(RecordingDevice* d, uint32_t w, uint32_t h, Format fmt)
    : Tracked(d, "Surface"), bytes(size_t(w) * h * 4) {
  desc.Format = fmt;
  desc.Type = ResourceType::SURFACE;
  desc.Width = w;
  desc.Height = h;
  desc.Size = uint32_t(bytes.size());
}
HRESULT MemSurface::GetDesc(SurfaceDesc* d) {
  *d = desc;
  return S_OK;
}
// Takes no number from the failure count, so reading a surface does not shift which creation or
// lock fails.
HRESULT MemSurface::LockRect(LockedRect* locked, const Rect*, uint32_t) {
  locked->Pitch = int32_t(desc.Width * 4);
  locked->pBits = bytes.data();
  return S_OK;
}
HRESULT MemSurface::UnlockRect() { return S_OK; }

// --- device --------------------------------------------------------------

RecordingDevice::RecordingDevice(uint32_t w, uint32_t h) : bbWidth_(w), bbHeight_(h) {
  for (auto& m : transforms_) m.second = core::Identity();
}

// Objects freed here write to live_ and liveObjects_ as they go. Dropping the bindings in the body
// makes sure those members still exist, whatever order the members are declared in.
RecordingDevice::~RecordingDevice() { ReleaseBindings(); }

void RecordingDevice::ReleaseBindings() {
  for (auto& t : textures_) t.Reset();
  for (auto& s : streams_) s.Reset();
  indices_.Reset();
}

void RecordingDevice::Record(const char* name, std::vector<double> args, std::vector<float> fl) {
  calls_.push_back(Call{name, std::move(args), std::move(fl)});
}

// Counts from 1, and failAt_ 0 turns the feature off. With failAt_ 3 the first two calls pass, the
// third fails and the fourth passes again.
bool RecordingDevice::FailNumbered() {
  ++creationCalls_;
  return failAt_ != 0 && creationCalls_ == failAt_;
}

// The numbered check runs first so that the count advances on every creation. When it fires,
// failCreations_ is not used up, so that budget still applies to the creations that follow. Locks
// never consult the budget.
bool RecordingDevice::FailCreation() {
  if (FailNumbered()) return true;
  if (failCreations_ > 0) {
    --failCreations_;
    return true;
  }
  return false;
}

std::vector<std::string> RecordingDevice::CallTexts() const {
  std::vector<std::string> out;
  for (auto& c : calls_) out.push_back(c.Text());
  return out;
}
std::vector<std::string> RecordingDevice::CallNames() const {
  std::vector<std::string> out;
  for (auto& c : calls_) out.push_back(c.name);
  return out;
}

// Shaders are plain handles rather than Tracked objects, so they are added from their own counter.
// A kind with nothing alive has no entry, and an empty map therefore means that everything was
// released.
std::map<std::string, int> RecordingDevice::LiveByKind() const {
  std::map<std::string, int> out;
  for (auto& [serial, obj] : liveObjects_) ++out[obj->Kind()];
  if (liveShaders_) out["VertexShader"] = liveShaders_;
  return out;
}

// A value that was set wins; otherwise the default is worked out here and not stored. A state
// missing from the list reads as 0 until something sets it.
uint32_t RecordingDevice::RenderStateValue(RenderState s) const {
  auto it = renderStates_.find(uint32_t(s));
  if (it != renderStates_.end()) return it->second;
  switch (s) {  // Direct3D 8 defaults of the states the scene reads
    case RenderState::ZENABLE: return 1;
    case RenderState::ZWRITEENABLE: return 1;
    case RenderState::ZFUNC: return CMP::LESSEQUAL;
    case RenderState::CULLMODE: return CULL::CCW;
    case RenderState::SRCBLEND: return BLEND::ONE;
    case RenderState::DESTBLEND: return BLEND::ZERO;
    case RenderState::LIGHTING: return 1;
    // Float states travel as their bit pattern in a 32-bit word, so 1.0f has to be returned as
    // 0x3F800000 and not as the integer 1.
    case RenderState::FOGEND: { float one = 1.0f; uint32_t u; std::memcpy(&u, &one, 4); return u; }
    case RenderState::COLORWRITEENABLE: return 0xF;
    default: return 0;
  }
}

uint32_t RecordingDevice::StageStateValue(uint32_t stage, TextureStageState s) const {
  // The stage fills the upper 32 bits of the key and the state the lower, so stage 1 with state 5
  // is 0x100000005 and no two pairs collide. SetTextureStageState must build the same key.
  auto it = stageStates_.find((uint64_t(stage) << 32) | uint32_t(s));
  if (it != stageStates_.end()) return it->second;
  switch (s) {
    // Only stage 0 is active by default; the disabled operation on the others ends the texture
    // cascade there.
    case TextureStageState::COLOROP: return stage == 0 ? TOP::MODULATE : TOP::DISABLE;
    case TextureStageState::ALPHAOP: return stage == 0 ? TOP::SELECTARG1 : TOP::DISABLE;
    case TextureStageState::COLORARG1:
    case TextureStageState::ALPHAARG1: return TA::TEXTURE;
    case TextureStageState::COLORARG2:
    case TextureStageState::ALPHAARG2: return TA::CURRENT;
    case TextureStageState::TEXCOORDINDEX: return stage;
    case TextureStageState::ADDRESSU:
    case TextureStageState::ADDRESSV:
    case TextureStageState::ADDRESSW: return TADDRESS::WRAP;
    case TextureStageState::MAGFILTER:
    case TextureStageState::MINFILTER: return TEXF::POINT;
    default: return 0;
  }
}

const core::Matrix& RecordingDevice::TransformValue(TransformState s) const {
  // The static matrix gives the returned reference something to point at when a transform was
  // never set. A reference to a stored transform ends with Reset, which clears the map.
  static const core::Matrix identity = core::Identity();
  auto it = transforms_.find(uint32_t(s));
  return it == transforms_.end() ? identity : it->second;
}

const ShaderRecord* RecordingDevice::Shader(uint32_t handle) const {
  // An odd handle names a program and an even value is a vertex format code, for which there is no
  // record. A deleted program still answers, with its deleted flag set.
  if (!(handle & 1)) return nullptr;
  uint32_t i = handle >> 1;
  return i < shaders_.size() ? &shaders_[i] : nullptr;
}

HRESULT RecordingDevice::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage,
                                       Format format, Pool pool, Texture** out) {
  // The call is logged before any check, so refused and failed creations show up too. The result
  // is then nulled, the failure counters run, and only after that are the arguments judged, so a
  // bad size still uses a creation number. The other buffer and texture creators keep this order.
  Record("CreateTexture", {double(w), double(h), double(levels), double(usage),
                           double(uint32_t(format)), double(uint32_t(pool))});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (FailCreation()) return E_OUTOFMEMORY;
  if (w == 0 || h == 0 || w > 4096 || h > 4096) return D3DERR_INVALIDCALL;
  if (format == Format::DXT3 && !supportsDxt3_) return D3DERR_INVALIDCALL;
  // Without a size per pixel or per block, MakeLevels could not size the storage.
  if (BytesPerPixel(format) == 0 && !IsBlockCompressed(format)) return D3DERR_INVALIDCALL;
  *out = new MemTexture(this, w, h, levels, usage, format, pool);
  return S_OK;
}

HRESULT RecordingDevice::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage,
                                           Format format, Pool pool, CubeTexture** out) {
  Record("CreateCubeTexture", {double(edge), double(levels), double(usage),
                               double(uint32_t(format)), double(uint32_t(pool))});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (FailCreation()) return E_OUTOFMEMORY;
  // Cube maps have no exception for block-compressed formats, unlike CreateTexture: a format needs
  // a size in bytes per pixel.
  if (edge == 0 || edge > 4096 || BytesPerPixel(format) == 0) return D3DERR_INVALIDCALL;
  *out = new MemCubeTexture(this, edge, levels, usage, format, pool);
  return S_OK;
}

HRESULT RecordingDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                            Pool pool, VertexBuffer** out) {
  Record("CreateVertexBuffer", {double(length), double(usage), double(fvf), double(uint32_t(pool))});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (FailCreation()) return E_OUTOFMEMORY;
  if (length == 0) return D3DERR_INVALIDCALL;
  *out = new MemVertexBuffer(this, length, usage, fvf, pool);
  return S_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format,
                                           Pool pool, IndexBuffer** out) {
  Record("CreateIndexBuffer",
         {double(length), double(usage), double(uint32_t(format)), double(uint32_t(pool))});
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (FailCreation()) return E_OUTOFMEMORY;
  if (length == 0 || (format != Format::INDEX16 && format != Format::INDEX32))
    return D3DERR_INVALIDCALL;
  *out = new MemIndexBuffer(this, length, usage, format, pool);
  return S_OK;
}

HRESULT RecordingDevice::GetBackBuffer(uint32_t index, BackBufferType type, Surface** out) {
  Record("GetBackBuffer", {double(index), double(uint32_t(type))});
  // Each call makes a new surface at the current back-buffer size, so nothing written to one is
  // seen in the next. No failure number is taken, and *out stays untouched when the call is
  // refused.
  if (!out || index != 0) return D3DERR_INVALIDCALL;
  *out = new MemSurface(this, bbWidth_, bbHeight_, Format::X8R8G8B8);
  return S_OK;
}

bool RecordingDevice::SupportsTextureFormat(Format format) {
  // Follows the same switch as CreateTexture, so a test can play a card without DXT3 and both
  // answers agree.
  if (format == Format::DXT3) return supportsDxt3_;
  return BytesPerPixel(format) != 0;
}

HRESULT RecordingDevice::SetRenderState(RenderState state, uint32_t value) {
  Record("SetRenderState", {double(uint32_t(state)), double(value)});
  renderStates_[uint32_t(state)] = value;
  return S_OK;
}
// This and the next two calls are only logged. They change no modelled state and so do not affect
// the state hash of a draw; a test has to look for them in the log.
HRESULT RecordingDevice::SetAddedLight(bool on) {
  Record("SetAddedLight", {on ? 1.0 : 0.0});
  return S_OK;
}
HRESULT RecordingDevice::SetPassMipFilter(uint32_t passMip) {
  Record("SetPassMipFilter", {double(passMip)});
  return S_OK;
}
HRESULT RecordingDevice::SetPassCull(uint32_t cull) {
  Record("SetPassCull", {double(cull)});
  return S_OK;
}
HRESULT RecordingDevice::GetRenderState(RenderState state, uint32_t* value) {
  *value = RenderStateValue(state);
  return S_OK;
}
HRESULT RecordingDevice::SetTextureStageState(uint32_t stage, TextureStageState state,
                                              uint32_t value) {
  Record("SetTextureStageState", {double(stage), double(uint32_t(state)), double(value)});
  // Checked after logging, so a call for a stage beyond 7 appears in the log but stores nothing.
  if (stage >= 8) return D3DERR_INVALIDCALL;
  stageStates_[(uint64_t(stage) << 32) | uint32_t(state)] = value;
  return S_OK;
}
HRESULT RecordingDevice::GetTextureStageState(uint32_t stage, TextureStageState state,
                                              uint32_t* value) {
  if (!value || stage >= 8) return D3DERR_INVALIDCALL;
  *value = StageStateValue(stage, state);
  return S_OK;
}
HRESULT RecordingDevice::SetTransform(TransformState state, const core::Matrix* m) {
  // Null is refused before logging because the log entry copies all 16 floats. The copy keeps the
  // values of this moment even if the caller reuses the matrix.
  if (!m) return D3DERR_INVALIDCALL;
  Record("SetTransform", {double(uint32_t(state))}, std::vector<float>(&m->m[0][0], &m->m[0][0] + 16));
  transforms_[uint32_t(state)] = *m;
  return S_OK;
}
HRESULT RecordingDevice::SetMaterial(const Material* m) {
  if (!m) return D3DERR_INVALIDCALL;
  // Reads the material as 17 consecutive floats, four colours of four and then the power, so it
  // depends on Diffuse being first and on that layout staying unbroken.
  const float* f = &m->Diffuse.r;
  Record("SetMaterial", {}, std::vector<float>(f, f + 17));
  material_ = *m;
  return S_OK;
}
HRESULT RecordingDevice::SetLight(uint32_t index, const Light* l) {
  // A refused light leaves no trace in the log, whereas LightEnable logs a bad index before
  // refusing it.
  if (!l || index >= lights_.size()) return D3DERR_INVALIDCALL;
  Record("SetLight", {double(index), double(uint32_t(l->Type))});
  lights_[index] = *l;
  return S_OK;
}
HRESULT RecordingDevice::LightEnable(uint32_t index, bool enable) {
  Record("LightEnable", {double(index), double(enable)});
  if (index >= lights_.size()) return D3DERR_INVALIDCALL;
  lightEnabled_[index] = enable;
  // Enabled lights compete for kLightSlots slots, and -1 means none. Disabling gives the slot
  // back, and enabling a light that already has one changes nothing.
  int& slot = lightSlot_[index];
  if (!enable && slot >= 0) {
    slotTaken_[size_t(slot)] = false;
    slot = -1;
  } else if (enable && slot < 0) {
    // Takes the lowest free slot: if slots 0 and 1 are taken and 0 is given back, the next light
    // gets 0. When none is free the call still succeeds and the light stays without a slot; one
    // freed later reaches it only through another LightEnable.
    for (int k = 0; k < kLightSlots && slot < 0; ++k)
      if (!slotTaken_[size_t(k)]) slotTaken_[size_t(slot = k)] = true;
  }
  return S_OK;
}

HRESULT RecordingDevice::CreateShader(const uint32_t* decl, const uint32_t* function,
                                      uint32_t* handle, uint32_t usage) {
  Record("CreateVertexShader", {double(usage)});
  if (!decl || !handle) return D3DERR_INVALIDCALL;
  *handle = 0;
  if (FailCreation()) return E_OUTOFMEMORY;
  ShaderRecord r;
  // No length is known here, so tokens are copied up to and including the end token, and the cap
  // stops a declaration that lacks one after 4097 tokens.
  for (const uint32_t* p = decl;; ++p) {
    r.declaration.push_back(*p);
    if (*p == VSD::End() || r.declaration.size() > 4096) break;
  }
  if (function) {
    // The function ends with the end token 0x0000FFFF.
    for (const uint32_t* p = function;; ++p) {
      r.function.push_back(*p);
      if (*p == 0x0000FFFFu || r.function.size() > 65536) break;
    }
  }
  // The filler at index 0 makes the first program index 1 and its handle 3, the next 5 and so on.
  // The low bit sets them apart from vertex format codes.
  if (shaders_.empty()) shaders_.emplace_back();  // handle 1 is never handed out
  shaders_.push_back(std::move(r));
  ++liveShaders_;
  *handle = uint32_t((shaders_.size() - 1) << 1) | 1u;
  return S_OK;
}
HRESULT RecordingDevice::CreateVertexShaderSized(const uint32_t* decl, size_t declTokens,
                                                 const uint32_t* function, size_t functionTokens,
                                                 uint32_t* handle, uint32_t usage) {
  // Null pointers fall through to CreateShader, which logs and refuses them itself.
  if (decl && handle &&
      (!DeclarationEndsWithin(decl, declTokens) ||
       (function && !FunctionEndsWithin(function, functionTokens)))) {
    // CreateShader is not reached on this path, so the call is logged here to keep one entry per
    // call. No creation number is used.
    Record("CreateVertexShader", {double(usage)});
    *handle = 0;
    return D3DERR_INVALIDCALL;
  }
  return CreateShader(decl, function, handle, usage);
}
HRESULT RecordingDevice::DeleteVertexShader(uint32_t handle) {
  Record("DeleteVertexShader", {double(handle)});
  uint32_t i = handle >> 1;
  // Index 0 is the filler and must not be deleted, and a second delete is refused so that
  // liveShaders_ drops once per program. The record stays in place because removing it would shift
  // the index behind every later handle.
  if (!(handle & 1) || i == 0 || i >= shaders_.size() || shaders_[i].deleted)
    return D3DERR_INVALIDCALL;
  shaders_[i].deleted = true;
  --liveShaders_;
  return S_OK;
}
HRESULT RecordingDevice::SetVertexShader(uint32_t h) {
  Record("SetVertexShader", {double(h)});
  // Accepts any value unchecked, whether a program handle or a vertex format code, and deleting
  // the program later does not unbind it.
  shader_ = h;
  return S_OK;
}
HRESULT RecordingDevice::SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  // There are 96 registers of four floats. Register 95 with count 1 fits, while count 2 gives 97
  // and is refused; the 64-bit sum keeps a huge count from wrapping. A refused call is logged
  // without its floats.
  if (!data || reg + uint64_t(count) > 96) {
    Record("SetVertexShaderConstant", {double(reg), double(count)});
    return D3DERR_INVALIDCALL;
  }
  const float* f = static_cast<const float*>(data);
  Record("SetVertexShaderConstant", {double(reg), double(count)},
         std::vector<float>(f, f + count * 4));
  // The index counts floats and the size counts bytes: register 4 with count 2 copies 32 bytes
  // into floats 16 to 23.
  std::memcpy(&constants_[reg * 4], f, count * 16);
  return S_OK;
}
HRESULT RecordingDevice::SetStreamSource(uint32_t stream, VertexBuffer* b, uint32_t stride) {
  Record("SetStreamSource", {double(stream), Num(b), double(stride)});
  if (stream >= streams_.size()) return D3DERR_INVALIDCALL;
  // The binding is held through a Ref, so a bound buffer can still count as live after its creator
  // lets go, until it is replaced or the bindings are released.
  streams_[stream] = Ref<VertexBuffer>::Share(b);
  strides_[stream] = stride;
  return S_OK;
}
HRESULT RecordingDevice::SetIndices(IndexBuffer* b, uint32_t base) {
  Record("SetIndices", {Num(b), double(base)});
  indices_ = Ref<IndexBuffer>::Share(b);
  return S_OK;
}
HRESULT RecordingDevice::SetTexture(uint32_t stage, BaseTexture* t) {
  Record("SetTexture", {double(stage), Num(t)});
  if (stage >= textures_.size()) return D3DERR_INVALIDCALL;
  textures_[stage] = Ref<BaseTexture>::Share(t);
  return S_OK;
}

void RecordingDevice::RecordDraw() {
  DrawRecord d;
  // The draw must already be in the log, as both draw methods see to by calling Record first. With
  // an empty log the subtraction would wrap.
  d.callIndex = calls_.size() - 1;
  d.shader = shader_;
  for (int i = 0; i < 4; ++i) {
    d.streams[i] = SerialOf(streams_[i].Get());
    d.strides[i] = strides_[i];
  }
  d.indices = SerialOf(indices_.Get());
  d.texture0 = SerialOf(textures_[0].Get());
  // Copied whole, so constants set after this draw do not alter its record.
  d.constants = constants_;
  for (uint32_t i = 0; i < lightSlot_.size(); ++i)
    if (LightLit(i)) d.litLights |= 1u << i;
  // Hashing every bound buffer on each draw is slow, so it happens on request. The hashes capture
  // the bytes as they are now, which lets a test compare draws even after the buffers are
  // refilled.
  if (hashStreams_) {
    for (int i = 0; i < 4; ++i) {
      auto* buffer = dynamic_cast<MemVertexBuffer*>(streams_[i].Get());
      if (!buffer) continue;
      d.streamHashes[i] = Hash(kHashStart, buffer->bytes.data(), buffer->bytes.size());
    }
    // Covers states that were set explicitly, so setting a state to its default gives a different
    // hash from never touching it. Shader constants are left out, since the record carries them
    // itself.
    uint64_t h = kHashStart;
    for (const auto& [state, value] : renderStates_) {
      h = Hash(h, &state, sizeof state);
      h = Hash(h, &value, sizeof value);
    }
    for (const auto& [state, value] : stageStates_) {
      h = Hash(h, &state, sizeof state);
      h = Hash(h, &value, sizeof value);
    }
    for (const auto& [state, m] : transforms_) {
      h = Hash(h, &state, sizeof state);
      h = Hash(h, &m, sizeof m);
    }
    h = Hash(h, &material_, sizeof material_);
    // The index is hashed with the light, so the same light at another index counts as a change,
    // while edits to an unlit light do not.
    for (uint32_t i = 0; i < lights_.size(); ++i)
      if (LightLit(i)) h = Hash(Hash(h, &i, sizeof i), &lights_[i], sizeof lights_[i]);
    d.stateHash = h;
    if (auto* t = dynamic_cast<MemTexture*>(textures_[0].Get()); t && !t->levels.empty())
      d.texture0Hash = Hash(kHashStart, t->levels[0].bytes.data(), t->levels[0].bytes.size());
    if (auto* c = dynamic_cast<MemCubeTexture*>(textures_[0].Get())) {
      // The top levels of all six faces are chained into one value, so a change in any face shows.
      // Smaller levels are not covered, as with plain textures.
      uint64_t ch = kHashStart;
      for (const auto& face : c->faces)
        if (!face.empty()) ch = Hash(ch, face[0].bytes.data(), face[0].bytes.size());
      d.texture0Hash = ch;
    }
  }
  draws_.push_back(d);
}

HRESULT RecordingDevice::DrawPrimitive(PrimitiveType type, uint32_t start, uint32_t count) {
  Record("DrawPrimitive", {double(uint32_t(type)), double(start), double(count)});
  RecordDraw();
  return S_OK;
}
HRESULT RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex,
                                              uint32_t count) {
  Record("DrawIndexedPrimitive", {double(uint32_t(type)), double(minIndex), double(numVertices),
                                  double(startIndex), double(count)});
  RecordDraw();
  return S_OK;
}
HRESULT RecordingDevice::Clear(uint32_t count, const Rect*, uint32_t flags, D3DCOLOR color,
                               float z, uint32_t stencil) {
  Record("Clear", {double(count), double(flags), double(color), Bits(z), double(stencil)});
  return S_OK;
}
HRESULT RecordingDevice::BeginScene() {
  Record("BeginScene", {});
  // The answer is a public setting of the test, as is that of TestCooperativeLevel, which is not
  // logged. The attempt is logged even when it reports failure.
  return beginSceneResult;
}
HRESULT RecordingDevice::EndScene() {
  Record("EndScene", {});
  return S_OK;
}
HRESULT RecordingDevice::Present() {
  Record("Present", {});
  return S_OK;
}
HRESULT RecordingDevice::TestCooperativeLevel() { return cooperativeLevel; }
HRESULT RecordingDevice::Reset(PresentParameters* p) {
  Record("Reset", {});
  if (p) SetBackBufferSize(p->BackBufferWidth, p->BackBufferHeight);
  // Every state goes back to its default and nothing stays bound.
  renderStates_.clear();
  // Emptying the maps is enough, because the value readers fall back to their defaults for
  // anything not stored.
  stageStates_.clear();
  transforms_.clear();
  constants_ = {};
  shader_ = 0;
  // Drops the device's own references only; buffers and textures that the caller still holds
  // survive with their contents.
  ReleaseBindings();
  strides_ = {};
  material_ = {};
  lights_ = {};
  lightEnabled_ = {};
  for (int& slot : lightSlot_) {
    // With resetKeepsLightSlots_ the slots stay taken although no light remembers them. If two
    // lights held slots before the reset, later lights have two fewer to share.
    if (slot >= 0 && !resetKeepsLightSlots_) slotTaken_[size_t(slot)] = false;
    slot = -1;
  }
  if (resetDeletesShaders_) {
    // As the OpenGL back-end does: every program goes, and handles start over.
    shaders_.clear();
    // Programs are gone without any DeleteVertexShader. The next one created gets handle 3 again,
    // so a handle kept from before the reset may name a different program.
    liveShaders_ = 0;
    shader_ = 0;
  }
  return S_OK;
}

}  // namespace fakes
