#include "audio/ambient_sound_player.h"

#include <algorithm>
#include <cstring>

#include "assets/resource_store.h"

namespace audio {

namespace {

constexpr uint32_t kHeaderBytes = 44;
// DirectSound's own limits on a buffer's sample rate.
constexpr uint32_t kMinRate = 100;
constexpr uint32_t kMaxRate = 200000;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// The canonical 44-byte header, read at its fixed offsets without walking
// the chunks. A header that does not describe PCM samples lying inside the
// asset is refused: the player stays silent rather than read past the bytes
// or hand the device a format it cannot play.
bool ReadWaveHeader(const assets::AssetBytes& asset, audio::WaveFormat* format, uint32_t* dataBytes) {
  if (!asset || asset.size < kHeaderBytes) return false;
  const uint8_t* h = asset.data;
  audio::WaveFormat f;
  f.formatTag = 1;  // WAVE_FORMAT_PCM
  f.channels = U16(h + 22);
  f.samplesPerSec = U32(h + 24);
  f.avgBytesPerSec = U32(h + 28);
  f.blockAlign = U16(h + 32);
  f.bitsPerSample = U16(h + 34);
  uint32_t data = U32(h + 40);
  bool pcm = U16(h + 20) == 1 && (f.channels == 1 || f.channels == 2) &&
             (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
             f.blockAlign == f.channels * f.bitsPerSample / 8 && f.samplesPerSec >= kMinRate &&
             f.samplesPerSec <= kMaxRate && f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
  if (!pcm || data == 0 || data % f.blockAlign != 0 || data > asset.size - kHeaderBytes) return false;
  *format = f;
  *dataBytes = data;
  return true;
}

}  // namespace

AmbientSoundPlayer::AmbientSoundPlayer(audio::SoundSystem* system) : system_(system) {}

void AmbientSoundPlayer::SetSoundSystem(audio::SoundSystem* system) { system_ = system; }

HRESULT AmbientSoundPlayer::Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel) {
  // A buffer belongs to the device that made it: both go together.
  buffer_.Reset();
  device_.Reset();
  ready_ = false;
  if (!system_) return E_FAIL;
  HRESULT hr = system_->DirectSoundCreate(device_.Put());
  if (SUCCEEDED(hr) && !device_) hr = E_FAIL;
  if (SUCCEEDED(hr)) hr = device_->SetCooperativeLevel(window, audio::DSSCL_NORMAL);
  if (FAILED(hr)) {
    device_.Reset();
    return hr;
  }
  ready_ = true;
  SetVolumeLevel(volumeLevel);
  SetPanLevel(panLevel);
  return S_OK;
}

void AmbientSoundPlayer::SetVolumeLevel(int32_t level) {
  volumeLevel_ = level;
  if (buffer_) buffer_->SetVolume(level * 30 - 3000);
}

void AmbientSoundPlayer::SetPanLevel(int32_t level) {
  panLevel_ = level;
  if (buffer_) buffer_->SetPan(level * 100 - 5000);
}

void AmbientSoundPlayer::SetSilenced(bool silent) {
  if (!buffer_) return;
  if (silent)
    buffer_->Stop();  // keeps the play position
  else
    buffer_->Play(0, 0, audio::DSBPLAY_LOOPING);
}

void AmbientSoundPlayer::PlayResource(uint32_t assetId, bool startSilent) {
  if (!ready_) return;
  // One buffer at a time: the old one falls silent before the new one exists.
  buffer_.Reset();
  buffer_ = LoadBuffer(assetId);
  if (!buffer_) return;
  SetVolumeLevel(volumeLevel_);
  SetPanLevel(panLevel_);
  if (!startSilent) buffer_->Play(0, 0, audio::DSBPLAY_LOOPING);
}

gfx::Ref<audio::SoundBuffer> AmbientSoundPlayer::LoadBuffer(uint32_t assetId) {
  if (!device_ || assetId > 0xFFFF) return nullptr;
  assets::AssetBytes asset = assets::LoadAssetResource(static_cast<uint16_t>(assetId));
  audio::BufferDesc desc;
  if (!ReadWaveHeader(asset, &desc.format, &desc.bufferBytes)) return nullptr;
  desc.size = 36;
  desc.flags = audio::DSBCAPS::CTRLPAN | audio::DSBCAPS::CTRLVOLUME;
  desc.reserved = 0;

  gfx::Ref<audio::SoundBuffer> buffer;
  if (FAILED(device_->CreateSoundBuffer(desc, buffer.Put())) || !buffer) return nullptr;
  void* region1 = nullptr;
  void* region2 = nullptr;
  uint32_t bytes1 = 0, bytes2 = 0;
  if (FAILED(buffer->Lock(0, desc.bufferBytes, &region1, &bytes1, &region2, &bytes2, 0)))
    return nullptr;
  if (region1) std::memcpy(region1, asset.data + kHeaderBytes, std::min(bytes1, desc.bufferBytes));
  buffer->Unlock(region1, bytes1, region2, bytes2);
  return buffer;
}

}  // namespace audio
