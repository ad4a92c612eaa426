// The sound dialog (template 2214): volume, balance and the sound choice,
// with the surf previewed live through the ambient player while it is open.
// Values change in memory at OK only; the configuration dialog saves them.
#pragma once
#include <cstdint>

#include "os/dialog_view.h"

namespace audio {
class AmbientSoundPlayer;
}  // namespace audio

namespace app {

// The player operations the preview uses (AmbientSoundPlayer's).
class SoundPreview {
 public:
  virtual ~SoundPreview() = default;
  virtual void Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel) = 0;
  virtual void PlayResource(uint32_t assetId, bool startSilent) = 0;
  virtual void SetSilenced(bool silent) = 0;
  virtual void SetVolumeLevel(int32_t level) = 0;
  virtual void SetPanLevel(int32_t level) = 0;
};

// SoundPreview on the application's AmbientSoundPlayer.
class AmbientPreview : public SoundPreview {
 public:
  explicit AmbientPreview(audio::AmbientSoundPlayer& player) : player_(player) {}
  void Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel) override;
  void PlayResource(uint32_t assetId, bool startSilent) override;
  void SetSilenced(bool silent) override;
  void SetVolumeLevel(int32_t level) override;
  void SetPanLevel(int32_t level) override;

 private:
  audio::AmbientSoundPlayer& player_;
};

// The sound values of the settings table, as stored: Setting::DorodurSound,
// Setting::SoundBalance and Setting::Mute.
struct SoundValues {
  int32_t* volume;
  int32_t* balance;
  int32_t* mute;
};

class SoundDialogProcedure : public os::DialogProcedure {
 public:
  SoundDialogProcedure(SoundValues values, SoundPreview& preview) : values_(values), preview_(preview) {}
  intptr_t HandleDialogMessage(os::DialogView& dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) override;

 private:
  SoundValues values_;
  SoundPreview& preview_;
};

// Runs dialog 2214 modally, owned by parent. The preview is silenced when the
// dialog ends: only DirectSound's window focus would do that by itself.
intptr_t RunSoundDialog(os::DialogHost& host, gfx::WindowHandle parent, SoundValues values,
                        SoundPreview& preview);

}  // namespace app
