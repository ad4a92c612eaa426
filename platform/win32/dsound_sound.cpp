/*
 * Wraps DirectSound's device and buffer objects behind the sound interfaces. DirectSoundCreate
 * gets the entry point from CreateFunction and wraps the new object in a DsDevice, whose
 * CreateSoundBuffer in turn wraps each buffer in a DsBuffer. Each wrapper takes over the single
 * reference that creation returned and releases it in its destructor.
 */
#include "platform/win32/dsound_sound.h"

// Windows' headers with their HRESULT renamed (see win32_api.h), DirectSound's among them.
#define HRESULT WinHRESULT
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
#undef HRESULT
#include "platform/win32/win32_api.h"

#include <cstring>

namespace win32 {

namespace {

using DirectSoundCreateFn = WinHRESULT(WINAPI*)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);

// Loaded once and kept for the process: devices may outlive any one owner.
DirectSoundCreateFn CreateFunction() {
  // The static's initialiser runs once, even with several threads calling. A failed load is
  // remembered too: later calls return the same null without trying again.
  static DirectSoundCreateFn create = [] {
    HMODULE dll = LoadLibraryA("dsound.dll");
    return dll ? reinterpret_cast<DirectSoundCreateFn>(
                     reinterpret_cast<void*>(GetProcAddress(dll, MAKEINTRESOURCEA(1))))
               : nullptr;
  }();
  return create;
}

class DsBuffer : public audio::SoundBuffer {
 public:
  explicit DsBuffer(IDirectSoundBuffer* buffer) : buffer_(buffer) {}
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
               uint32_t flags) override {
    // DWORD is unsigned long, a different type from uint32_t, so the sizes pass through locals.
    DWORD n1 = 0, n2 = 0;
    // The buffer is circular, so a range running past its end comes back in two parts. Locking
    // 3000 bytes at offset 6000 of an 8000-byte buffer gives 2000 at ptr1 and 1000 at ptr2.
    HRESULT hr = buffer_->Lock(offset, bytes, ptr1, &n1, ptr2, ptr2 ? &n2 : nullptr, flags);
    // Written on failure as well, when the sizes are 0 unless DirectSound set them.
    if (bytes1) *bytes1 = n1;
    if (bytes2) *bytes2 = n2;
    return hr;
  }
  HRESULT Unlock(void* ptr1, uint32_t bytes1, void* ptr2, uint32_t bytes2) override {
    // Expects the pointers that Lock returned, with the byte counts actually written.
    return buffer_->Unlock(ptr1, bytes1, ptr2, bytes2);
  }
  HRESULT Play(uint32_t reserved, uint32_t priority, uint32_t flags) override {
    return buffer_->Play(reserved, priority, flags);
  }
  HRESULT Stop() override { return buffer_->Stop(); }
  HRESULT SetVolume(int32_t v) override { return buffer_->SetVolume(v); }
  HRESULT SetPan(int32_t p) override { return buffer_->SetPan(p); }

 protected:
  ~DsBuffer() override { buffer_->Release(); }

 private:
  IDirectSoundBuffer* buffer_;
};

class DsDevice : public audio::SoundDevice {
 public:
  explicit DsDevice(IDirectSound* ds) : ds_(ds) {}
  HRESULT SetCooperativeLevel(gfx::WindowHandle window, uint32_t level) override {
    return ds_->SetCooperativeLevel(reinterpret_cast<HWND>(window), level);
  }
  HRESULT CreateSoundBuffer(const audio::BufferDesc& desc, audio::SoundBuffer** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    WAVEFORMATEX format{};
    format.wFormatTag = desc.format.formatTag;
    format.nChannels = desc.format.channels;
    format.nSamplesPerSec = desc.format.samplesPerSec;
    format.nAvgBytesPerSec = desc.format.avgBytesPerSec;
    format.nBlockAlign = desc.format.blockAlign;
    format.wBitsPerSample = desc.format.bitsPerSample;
    // No extra format bytes follow the structure.
    format.cbSize = 0;
    // The 36 bytes of the seam's description are the 32-bit layout; the
    // structure here is the one this build's DirectSound expects.
    DSBUFFERDESC d;
    std::memset(&d, 0, sizeof d);  // no 3D algorithm
    d.dwSize = sizeof d;
    d.dwFlags = desc.flags;
    d.dwBufferBytes = desc.bufferBytes;
    d.dwReserved = desc.reserved;
    // Points at a local, which is enough because it is needed only during the call below.
    d.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    HRESULT hr = ds_->CreateSoundBuffer(&d, &buffer, nullptr);
    if (SUCCEEDED(hr) && buffer) *out = new DsBuffer(buffer);
    // Success without a buffer becomes E_FAIL, so a success code guarantees a non-null *out.
    return SUCCEEDED(hr) && !buffer ? E_FAIL : hr;
  }

 protected:
  ~DsDevice() override { ds_->Release(); }

 private:
  IDirectSound* ds_;
};

}  // namespace

HRESULT DirectSoundSystem::DirectSoundCreate(audio::SoundDevice** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  DirectSoundCreateFn create = CreateFunction();
  // A missing library and a missing export both end here, with *out already null.
  if (!create) return E_FAIL;
  IDirectSound* ds = nullptr;
  // The null GUID selects the default sound device.
  HRESULT hr = create(nullptr, &ds, nullptr);
  if (FAILED(hr)) return hr;
  if (!ds) return E_FAIL;
  *out = new DsDevice(ds);
  return S_OK;
}

}  // namespace win32
