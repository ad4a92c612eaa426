// The sound dialog's procedure: trackbar positions and combo items against
// the three sound values, the preview following the controls at once.
#include "app/sound_dialog.h"

#include "assets/asset_table.h"
#include "audio/ambient_sound_player.h"
#include "settings/settings_table.h"

namespace app {
using settings::Setting;
using settings::SettingSpec;
using settings::SpecOf;
using settings::ControlOf;

namespace {
constexpr int32_t kOk = 1, kCancel = 2, kVolume = ControlOf(Setting::DorodurSound),
                  kBalance = ControlOf(Setting::SoundBalance), kChoice = ControlOf(Setting::Mute);
constexpr int32_t kNone = 0;  // "None" sorts before "Surf"
constexpr SettingSpec kVolumeSpec = SpecOf(Setting::DorodurSound), kBalanceSpec = SpecOf(Setting::SoundBalance);
// Levels 0 ... high - 1; the volume's top position is the loudest.
constexpr int32_t kTopVolume = kVolumeSpec.high;
}  // namespace

void AmbientPreview::Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel) {
  player_.Init(window, volumeLevel, panLevel);
}
void AmbientPreview::PlayResource(uint32_t assetId, bool startSilent) {
  player_.PlayResource(assetId, startSilent);
}
void AmbientPreview::SetSilenced(bool silent) { player_.SetSilenced(silent); }
void AmbientPreview::SetVolumeLevel(int32_t level) { player_.SetVolumeLevel(level); }
void AmbientPreview::SetPanLevel(int32_t level) { player_.SetPanLevel(level); }

// Stored volume and balance count from 1, the player's levels from 0. The volume trackbar also
// runs backwards, position 0 being the loudest: a stored volume of kTopVolume sits at position 0
// and plays at level kTopVolume - 1. The three conversions, on opening, on scrolling and on OK,
// must stay in step.
intptr_t SoundDialogProcedure::HandleDialogMessage(os::DialogView& dialog, uint32_t message,
                                                   uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case os::DM::INITDIALOG: {
      dialog.TrackbarSetTicFreq(kVolume, 10);
      // Ranges are set before positions, because a trackbar limits a new position to its current
      // range.
      dialog.TrackbarSetRange(kVolume, kVolumeSpec.low - 1, kVolumeSpec.high - 1, false);
      dialog.TrackbarSetRange(kBalance, kBalanceSpec.low - 1, kBalanceSpec.high - 1, false);
      dialog.TrackbarSetPos(kVolume, kTopVolume - *values_.volume, true);
      dialog.TrackbarSetPos(kBalance, *values_.balance - 1, true);
      dialog.ComboAddString(kChoice, "None");
      dialog.ComboAddString(kChoice, "Surf");
      dialog.ComboSetCurSel(kChoice, *values_.mute == 0 ? 1 : kNone);
      // The preview starts from the stored values, not the controls, and the surf starts silent,
      // so nothing is heard before the mute value is applied.
      preview_.Init(dialog.Handle(), *values_.volume - 1, *values_.balance - 1);
      preview_.PlayResource(assets::id::kSurf, true);
      // Any stored value but 0 shows "None": keep the preview silent with it.
      preview_.SetSilenced(*values_.mute != 0);
      return 1;
    }
    // Scrolling changes only the player. The stored values stay untouched, which is why Cancel has
    // nothing to restore.
    case os::DM::VSCROLL:
      preview_.SetVolumeLevel(kTopVolume - 1 - dialog.TrackbarGetPos(kVolume));
      return 1;
    case os::DM::HSCROLL:
      preview_.SetPanLevel(dialog.TrackbarGetPos(kBalance));
      return 0;
    case os::DM::COMMAND:
      switch (os::CommandId(wParam)) {
        // Reverses the opening conversions: position 0 stores kTopVolume, balance position 0
        // stores 1. Whatever nonzero mute was stored before, "None" now writes 1.
        case kOk:
          *values_.volume = kTopVolume - dialog.TrackbarGetPos(kVolume);
          *values_.balance = dialog.TrackbarGetPos(kBalance) + 1;
          *values_.mute = dialog.ComboGetCurSel(kChoice) == kNone ? 1 : 0;
          dialog.EndDialog(kOk);
          break;
        case kCancel:
          dialog.EndDialog(kCancel);
          break;
        case kChoice:
          // Reacts once a choice is confirmed, not while the user moves through the open list.
          if (os::CommandCode(wParam) == os::CBN::SELENDOK)
            preview_.SetSilenced(dialog.ComboGetCurSel(kChoice) == kNone);
          break;
        default:
          break;
      }
      return 1;
    default:
      return 0;
  }
}

// The procedure lives on this stack frame, which works because the dialog is modal and RunDialog
// returns only after it closes. The integers that values points to must outlive the call too.
intptr_t RunSoundDialog(os::DialogHost& host, gfx::WindowHandle parent, SoundValues values,
                        SoundPreview& preview) {
  SoundDialogProcedure procedure(values, preview);
  const intptr_t result = host.RunDialog(2214, parent, procedure);
  // Applies after OK as well as Cancel, whatever sound was chosen; the choice itself is already in
  // values.
  preview.SetSilenced(true);
  return result;
}

}  // namespace app
