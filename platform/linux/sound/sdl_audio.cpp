/*
 * Plays PCM buffers by mixing them in software. SDL's audio thread enters through AudioCallback,
 * which has the device clear the output and let every registered buffer add its resampled, scaled
 * frames. The buffer list and the playback state are shared with that thread, so the control
 * methods change them under the SDL device lock, which SDL itself holds during the callback. Each
 * buffer holds a reference to its device, so the device outlives its buffers. A device may exist
 * before its output does; OpenOutput then connects it and refits the buffers to the real rate.
 */
#include "platform/linux/sound/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace linuxos {

namespace {

constexpr uint32_t kDsbLockEntireBuffer = 2;  // DSBLOCK_ENTIREBUFFER
constexpr int kOutputRate = 48000;
constexpr int kOutputFrames = 1024;  // about 21 ms a callback

// DirectSound's attenuation: hundredths of a decibel to an amplitude factor.
float Gain(int32_t hundredthsOfDb) { return static_cast<float>(std::pow(10.0, hundredthsOfDb / 2000.0)); }

// Accepts uncompressed mono or stereo with 8 or 16 bits. Sample uses blockAlign as its stride, so
// it has to match the other fields: 16-bit stereo gives 2 * 16 / 8 = 4.
bool PlayableFormat(const audio::WaveFormat& f) {
  return f.formatTag == 1 && (f.channels == 1 || f.channels == 2) &&
         (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign == f.channels * f.bitsPerSample / 8 &&
         f.samplesPerSec >= 100 && f.samplesPerSec <= 200000;
}

}  // namespace

class SdlSoundBuffer : public audio::SoundBuffer {
 public:
  // Registration comes last, because the callback may mix the buffer as soon as it is in the list
  // and needs its frame count and step by then.
  SdlSoundBuffer(SdlSoundDevice* device, const audio::BufferDesc& desc)
      : device_(device), flags_(desc.flags), format_(desc.format), data_(desc.bufferBytes) {
    frames_ = desc.bufferBytes / format_.blockAlign;
    UpdateStep();
    device_->AddRef();
    device_->LockAudio();
    device_->buffers_.push_back(this);
    device_->UnlockAudio();
  }

  // Treats the data as a ring and hands out up to two pieces. With 1000 bytes, offset 900 and a
  // request for 300, the first piece is 100 bytes at 900 and the second is 200 bytes at the start.
  HRESULT Lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* bytes1, void** ptr2, uint32_t* bytes2,
               uint32_t flags) override {
    const uint32_t size = static_cast<uint32_t>(data_.size());
    if (flags & kDsbLockEntireBuffer) bytes = size;
    if (!ptr1 || !bytes1 || offset >= size || bytes == 0 || bytes > size) return E_INVALIDARG;
    // The audio lock is held just long enough to set the flag. A callback already mixing finishes
    // first and later ones skip this buffer, so the caller can write until Unlock without holding
    // up the other sounds.
    device_->LockAudio();
    locked_ = true;  // the mixer skips a buffer being written
    device_->UnlockAudio();
    uint32_t first = std::min(bytes, size - offset);
    *ptr1 = data_.data() + offset;
    *bytes1 = first;
    if (ptr2) *ptr2 = bytes > first ? data_.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return S_OK;
  }

  HRESULT Unlock(void*, uint32_t, void*, uint32_t) override {
    device_->LockAudio();
    locked_ = false;
    device_->UnlockAudio();
    return S_OK;
  }

  // Does not touch the position: a stopped buffer resumes where it was, and one that ran to its
  // end starts over, since MixInto rewound it. The first two arguments are ignored.
  HRESULT Play(uint32_t, uint32_t, uint32_t flags) override {
    device_->LockAudio();
    playing_ = true;
    looping_ = (flags & audio::DSBPLAY_LOOPING) != 0;
    device_->UnlockAudio();
    return S_OK;
  }

  HRESULT Stop() override {
    device_->LockAudio();
    playing_ = false;  // the position stays where it is
    device_->UnlockAudio();
    return S_OK;
  }

  HRESULT SetVolume(int32_t v) override {
    if (!(flags_ & audio::DSBCAPS::CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    // 0 is full volume and -10000 is -100 dB; in between, -600 becomes 10^(-0.3), about half the
    // amplitude.
    if (v < -10000 || v > 0) return E_INVALIDARG;
    volume_ = v;
    UpdateGains();
    return S_OK;
  }

  HRESULT SetPan(int32_t p) override {
    if (!(flags_ & audio::DSBCAPS::CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (p < -10000 || p > 10000) return E_INVALIDARG;
    pan_ = p;
    UpdateGains();
    return S_OK;
  }

  // Source frames per output frame, 32.32 fixed point (again when a
  // deferred output opens at another rate).
  void UpdateStep() {
    // Shifting before dividing keeps the fraction: 24000 Hz into 48000 Hz gives 0.5 source frames
    // a step, stored as 0x80000000.
    step_ = (static_cast<uint64_t>(format_.samplesPerSec) << 32) /
            static_cast<uint64_t>(device_->OutputRate());
  }

  // Adds this buffer's next frames to out (interleaved, channels wide).
  void MixInto(float* out, int frames, int channels) {
    // A skipped buffer keeps its position, so a sound that was locked while playing continues from
    // the same frame.
    if (!playing_ || locked_ || frames_ == 0) return;
    for (int i = 0; i < frames; ++i) {
      // The high half is the frame index and the low half the fraction. A position of 2.25 blends
      // frame 2 with a quarter of the way to frame 3.
      uint32_t at = static_cast<uint32_t>(position_ >> 32);
      float frac = static_cast<float>(position_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      // On the last frame a loop blends towards frame 0, which smooths the seam, while a single
      // play repeats the last frame and so does not read past the data.
      uint32_t next = at + 1 < frames_ ? at + 1 : (looping_ ? 0 : at);
      float left = 0, right = 0;
      Frame(at, next, frac, &left, &right);
      left *= leftGain_;
      right *= rightGain_;
      float* o = out + static_cast<size_t>(i) * channels;
      if (channels == 1) {
        // A mono output gets the average, so equal sides keep their level instead of doubling.
        o[0] += 0.5f * (left + right);
      } else {
        o[0] += left;
        o[1] += right;
      }
      position_ += step_;
      if ((position_ >> 32) >= frames_) {
        if (looping_) {
          position_ -= static_cast<uint64_t>(frames_) << 32;
        } else {
          playing_ = false;
          position_ = 0;
          return;
        }
      }
    }
  }

 protected:
  // Leaves the list under the lock before the data is freed, so the callback cannot reach a dying
  // buffer. Release comes last because it may destroy the device whose lock and list are used
  // here.
  ~SdlSoundBuffer() override {
    device_->LockAudio();
    auto& list = device_->buffers_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    device_->UnlockAudio();
    device_->Release();
  }

 private:
  float Sample(uint32_t frame, int channel) const {
    const uint8_t* p = data_.data() + static_cast<size_t>(frame) * format_.blockAlign;
    // 8-bit PCM is unsigned around 128, so 128 is silence and 0 is -1.0; 16-bit PCM is signed.
    if (format_.bitsPerSample == 8) return (static_cast<float>(p[channel]) - 128.0f) / 128.0f;
    int16_t s;
    std::memcpy(&s, p + 2 * channel, 2);
    return static_cast<float>(s) / 32768.0f;
  }

  void Frame(uint32_t at, uint32_t next, float frac, float* left, float* right) const {
    float l0 = Sample(at, 0), l1 = Sample(next, 0);
    *left = l0 + (l1 - l0) * frac;
    if (format_.channels == 2) {
      float r0 = Sample(at, 1), r1 = Sample(next, 1);
      *right = r0 + (r1 - r0) * frac;
    } else {
      *right = *left;
    }
  }

  // Volume attenuates both sides; pan attenuates the side it moves away from.
  void UpdateGains() {
    float v = Gain(volume_);
    // A pan of 600 moves the sound right: the left side drops by 6 dB, to about half, and the
    // right stays at v.
    float l = v * (pan_ > 0 ? Gain(-pan_) : 1.0f);
    float r = v * (pan_ < 0 ? Gain(pan_) : 1.0f);
    // The powers are computed before locking, and both gains change under one lock, so no callback
    // mixes a new left with an old right.
    device_->LockAudio();
    leftGain_ = l;
    rightGain_ = r;
    device_->UnlockAudio();
  }

  SdlSoundDevice* device_;
  uint32_t flags_;
  audio::WaveFormat format_;
  std::vector<uint8_t> data_;
  uint32_t frames_ = 0;
  uint64_t step_ = 0;
  uint64_t position_ = 0;  // source frames, 32.32 fixed point
  bool playing_ = false;
  bool looping_ = false;
  bool locked_ = false;
  int32_t volume_ = 0;
  int32_t pan_ = 0;
  float leftGain_ = 1.0f;
  float rightGain_ = 1.0f;
};

// Zero or negative values fall back to defaults; UpdateStep divides by the rate.
SdlSoundDevice::SdlSoundDevice(uint32_t deviceId, int outputRate, int outputChannels)
    : deviceId_(deviceId), outputRate_(outputRate > 0 ? outputRate : kOutputRate),
      outputChannels_(outputChannels > 0 ? outputChannels : 2) {}

SdlSoundDevice::~SdlSoundDevice() {
  // A nonzero id comes with a hold on SDL's audio subsystem, taken in OpenOutput. Closing the
  // device first ends the callbacks that use this object.
  if (deviceId_) {
    SDL_CloseAudioDevice(deviceId_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

HRESULT SdlSoundDevice::SetCooperativeLevel(gfx::WindowHandle, uint32_t level) {
  return level >= 1 && level <= 3 ? S_OK : E_INVALIDARG;  // DSSCL_NORMAL ... DSSCL_EXCLUSIVE
}

HRESULT SdlSoundDevice::CreateSoundBuffer(const audio::BufferDesc& desc, audio::SoundBuffer** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // PlayableFormat has to come first, as it rules out a zero blockAlign before the division. The
  // remainder test leaves no partial frame at the end for Sample to run into.
  if (!PlayableFormat(desc.format) || desc.bufferBytes < 4 || desc.bufferBytes > 0x0FFFFFFFu ||
      desc.bufferBytes % desc.format.blockAlign != 0)
    return E_INVALIDARG;
  *out = new SdlSoundBuffer(this, desc);
  return S_OK;
}

void SdlSoundDevice::Mix(float* out, int frames) {
  // The buffers add to what is there, so the output has to start at zero.
  std::fill(out, out + static_cast<size_t>(frames) * outputChannels_, 0.0f);
  // Only the first two channels carry the sound; others stay silent.
  const int mixChannels = std::min(outputChannels_, 2);
  if (mixChannels == outputChannels_) {
    for (SdlSoundBuffer* b : buffers_) b->MixInto(out, frames, outputChannels_);
  } else {
    std::vector<float> pair(static_cast<size_t>(frames) * 2, 0.0f);
    for (SdlSoundBuffer* b : buffers_) b->MixInto(pair.data(), frames, 2);
    // With six output channels, frame 10 of the stereo pair lands in samples 60 and 61.
    for (int i = 0; i < frames; ++i) {
      out[static_cast<size_t>(i) * outputChannels_] = pair[2 * i];
      out[static_cast<size_t>(i) * outputChannels_ + 1] = pair[2 * i + 1];
    }
  }
  // Clamped after all buffers are summed: two at 0.8 reach 1.6 and come out as 1.0.
  for (size_t i = 0; i < static_cast<size_t>(frames) * outputChannels_; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void SdlSoundDevice::LockAudio() {
  // Without an SDL device there is no callback thread to keep out.
  if (deviceId_) SDL_LockAudioDevice(deviceId_);
}

void SdlSoundDevice::UnlockAudio() {
  if (deviceId_) SDL_UnlockAudioDevice(deviceId_);
}

namespace {

void AudioCallback(void* user, Uint8* stream, int bytes) {
  auto* device = static_cast<SdlSoundDevice*>(user);
  // A stereo float frame takes 8 bytes, so 8192 bytes are 1024 frames.
  int frames = bytes / static_cast<int>(sizeof(float) * device->OutputChannels());
  device->Mix(reinterpret_cast<float*>(stream), frames);
}

// alsa-lib prints its configuration errors on stderr, a dozen lines on a
// machine without a sound card, where the saver simply runs silent; under
// xscreensaver they would reach the user's log on every start. SDL loads the
// same library, so a handler set here quiets those it opens too.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static bool done = false;
  if (done) return;
  // Set before the load, so a missing library is looked for just once.
  done = true;
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the process
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(IgnoreAlsaError);
}

}  // namespace

bool SdlSoundDevice::OpenOutput() {
  if (deviceId_) return true;
  QuietAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{}, have{};
  want.freq = kOutputRate;
  want.format = AUDIO_F32SYS;  // SDL converts to the hardware's format
  want.channels = 2;
  want.samples = kOutputFrames;
  want.callback = AudioCallback;
  want.userdata = this;
  // SDL may choose another rate or channel count, but not another sample format, so the callback
  // can rely on floats.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                             SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (id == 0) {
    // Undone here because the destructor leaves the subsystem alone while the id is 0.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The device starts paused: the callback cannot run before these are set.
  deviceId_ = id;
  outputRate_ = have.freq > 0 ? have.freq : kOutputRate;
  outputChannels_ = have.channels > 0 ? have.channels : 2;
  // Buffers made before the opening used the assumed rate; if the device runs at 44100 instead of
  // 48000, their old steps would play them too slowly.
  for (SdlSoundBuffer* b : buffers_) b->UpdateStep();
  SDL_PauseAudioDevice(id, 0);
  return true;
}

HRESULT SdlSoundDevice::Open(SdlSoundDevice** out) {
  *out = nullptr;
  auto* device = new SdlSoundDevice(0, kOutputRate, 2);
  if (!device->OpenOutput()) {
    device->Release();
    return E_FAIL;
  }
  *out = device;
  return S_OK;
}

SdlSoundSystem::~SdlSoundSystem() { gfx::SafeRelease(pending_); }

HRESULT SdlSoundSystem::DirectSoundCreate(audio::SoundDevice** out) {
  if (!out) return E_INVALIDARG;
  if (deferOutput_ && !outputStarted_) {
    // A device that mixes nothing until StartOutput opens the output.
    auto* device = new SdlSoundDevice(0, kOutputRate, 2);
    // Just the newest deferred device is remembered. The extra reference keeps it alive until
    // StartOutput even if the caller releases its own.
    gfx::SafeRelease(pending_);
    pending_ = device;
    pending_->AddRef();
    *out = device;
    return S_OK;
  }
  SdlSoundDevice* device = nullptr;
  HRESULT hr = SdlSoundDevice::Open(&device);
  *out = device;
  return hr;
}

void SdlSoundSystem::StartOutput() {
  if (outputStarted_) return;
  // Set whether or not the opening succeeds, so a failed output is not tried again here.
  outputStarted_ = true;
  // Without an output the device keeps its buffers and stays silent.
  if (pending_) pending_->OpenOutput();
  gfx::SafeRelease(pending_);
}

}  // namespace linuxos
