/*
 * Plays nothing, but answers as a sound system would and writes each call as text to the FakeSound
 * that started the chain. That object makes devices, a device makes buffers, and both keep a
 * pointer back to it for the log, the live counts and the failure switches. Their destructors use
 * that pointer as well, so the FakeSound must outlive them.
 */
#include "tests/fakes/fake_sound.h"

#include <algorithm>

namespace fakes {

namespace {

// long long holds both signed volumes and full 32-bit unsigned flags unchanged. Call("Play", {0,
// 0, 1}) gives "Play(0,0,1)".
std::string Call(const char* name, std::initializer_list<long long> args) {
  std::string s = std::string(name) + "(";
  bool first = true;
  for (long long a : args) {
    if (!first) s += ",";
    s += std::to_string(a);
    first = false;
  }
  return s + ")";
}

}  // namespace

class FakeSoundBuffer : public audio::SoundBuffer {
 public:
  FakeSoundBuffer(FakeSound* owner, uint32_t bytes) : owner_(owner), data_(bytes) { ++owner_->liveBuffers; }
  ~FakeSoundBuffer() override {
    --owner_->liveBuffers;
    owner_->calls.push_back("ReleaseBuffer()");
  }
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
               uint32_t flags) override {
    owner_->calls.push_back(Call("Lock", {offset, bytes, flags}));
    // The sum is made in 64 bits so that a large offset cannot wrap past the test: 0xFFFFFFFF plus
    // 2 would be 1 in 32 bits. A range that ends exactly at the buffer's end is accepted.
    if (owner_->failLock || offset + uint64_t(bytes) > data_.size()) return E_FAIL;
    *ptr1 = data_.data() + offset;
    *bytes1 = bytes;
    // A locked range never wraps round to the buffer's start, so the second part is empty.
    if (ptr2) *ptr2 = nullptr;
    if (bytes2) *bytes2 = 0;
    return S_OK;
  }
  HRESULT Unlock(void* ptr1, uint32_t bytes1, void*, uint32_t bytes2) override {
    owner_->calls.push_back(Call("Unlock", {bytes1, bytes2}));
    // The caller wrote straight into data_ through the locked pointer, so this is the moment its
    // work can be seen. The copy remains after the buffer is gone.
    owner_->lastContents = data_;
    return ptr1 ? S_OK : E_INVALIDARG;
  }
  HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
    owner_->calls.push_back(Call("Play", {reserved, priority, flags}));
    return S_OK;
  }
  HRESULT Stop() override {
    owner_->calls.push_back("Stop()");
    return S_OK;
  }
  HRESULT SetVolume(int32_t v) override {
    owner_->calls.push_back(Call("SetVolume", {v}));
    return S_OK;
  }
  HRESULT SetPan(int32_t p) override {
    owner_->calls.push_back(Call("SetPan", {p}));
    return S_OK;
  }

 private:
  FakeSound* owner_;
  std::vector<uint8_t> data_;
};

class FakeSoundDevice : public audio::SoundDevice {
 public:
  explicit FakeSoundDevice(FakeSound* owner) : owner_(owner) { ++owner_->liveDevices; }
  ~FakeSoundDevice() override {
    --owner_->liveDevices;
    owner_->calls.push_back("ReleaseDevice()");
  }
  HRESULT SetCooperativeLevel(gfx::WindowHandle window, uint32_t level) override {
    owner_->calls.push_back(Call("SetCooperativeLevel", {static_cast<long long>(window), level}));
    return owner_->failCooperativeLevel ? E_FAIL : S_OK;
  }
  HRESULT CreateSoundBuffer(const audio::BufferDesc& d, audio::SoundBuffer** out) override {
    const audio::WaveFormat& f = d.format;
    owner_->calls.push_back(Call("CreateSoundBuffer", {d.size, d.flags, d.bufferBytes, f.formatTag, f.channels,
                                                       f.samplesPerSec, f.avgBytesPerSec, f.blockAlign,
                                                       f.bitsPerSample}));
    // Kept before the failure switch is tested, so a test can inspect a refused description too.
    owner_->lastDesc = d;
    if (owner_->failCreateBuffer) return E_OUTOFMEMORY;
    *out = new FakeSoundBuffer(owner_, d.bufferBytes);
    return S_OK;
  }

 private:
  FakeSound* owner_;
};

HRESULT FakeSound::DirectSoundCreate(audio::SoundDevice** out) {
  calls.push_back("DirectSoundCreate()");
  // On failure the caller's pointer is left untouched; the call is already in the log.
  if (failCreate) return E_INVALIDARG;
  *out = new FakeSoundDevice(this);
  return S_OK;
}

}  // namespace fakes
