// The saver's settings, from the one table in settings_table.def: a named id
// per stored value (Setting::DorodurSpeed, ...) and the table itself for the
// store, the dialogs, the hack's options and the generated descriptions.
#pragma once
#include <cstddef>
#include <cstdint>

namespace settings {

// The kinds of the settings table's rows (SettingEntry::kind).
enum class SettingKind : int32_t { Checkbox = 0, Text = 1, ReadOnlyText = 2, StoredText = 3, Trackbar = 4 };

struct SettingSpec {
  const char* id;          // the row's name in the .def file
  const char* valueName;   // the stored value's name (registry value, settings file key)
  SettingKind kind = SettingKind::Trackbar;  // a settings table row's kind
  bool sound = false;      // a sound value (SoundSettings), not a row of the settings table
  int32_t defaultNumber = 0;
  const char* defaultText = "";
  // The stored range; a row's trackbar holds positions low - 1 ... high - 1.
  int32_t low = 0, high = 0;
  // Not 0: a loaded value of 0 or above high becomes this one.
  int32_t fallback = 0;
  int32_t control = 0;     // the dialog control bound to it, 0 for none
  // The hack's option (--option N, or a switch: --option stores 1, --offOption 0);
  // nullptr for none. The option's number plus optionOffset is the stored value.
  const char* option = nullptr;
  const char* offOption = nullptr;
  int32_t optionOffset = 0;
  // The place in the xscreensaver description and the man page (1 first).
  int xmlPlace = 0;
  // The xscreensaver description's control: label, slider ends, a comment above it.
  const char* label = "";
  const char* lowLabel = "";
  const char* highLabel = "";
  const char* xmlNote = "";
  // The man page: what it sets, the meaning of its lowest and highest option value, a note.
  const char* manWhat = "";
  const char* manLow = "";
  const char* manHigh = "";
  const char* manNote = "";

  constexpr bool IsRow() const { return !sound; }
  constexpr bool IsSwitch() const { return offOption != nullptr; }
  // The value a load ends with when nothing is stored.
  constexpr int32_t LoadedDefault() const {
    return fallback != 0 && (defaultNumber <= 0 || defaultNumber > high) ? fallback : defaultNumber;
  }
  constexpr bool InRange(int64_t v) const { return v >= low && v <= high; }
  constexpr int32_t OptionLow() const { return low - optionOffset; }
  constexpr int32_t OptionHigh() const { return high - optionOffset; }
};

enum class Setting : int {
#define MAREVIA_SETTING(id, ...) id,
#include "settings/settings_table.def"
#undef MAREVIA_SETTING
};

inline constexpr SettingSpec kSettings[] = {
#define MAREVIA_SETTING(name, ...) {.id = #name, __VA_ARGS__},
#include "settings/settings_table.def"
#undef MAREVIA_SETTING
};

inline constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

constexpr const SettingSpec& SpecOf(Setting s) { return kSettings[static_cast<int>(s)]; }
constexpr int32_t ControlOf(Setting s) { return SpecOf(s).control; }
constexpr const char* ValueNameOf(Setting s) { return SpecOf(s).valueName; }

// The settings table's rows are the table's first rows, in their order.
constexpr size_t CountRows() {
  size_t n = 0;
  while (n < kSettingCount && kSettings[n].IsRow()) ++n;
  for (size_t i = n; i < kSettingCount; ++i)
    if (kSettings[i].IsRow()) return 0;
  return n;
}
inline constexpr size_t kSettingRowCount = CountRows();
static_assert(kSettingRowCount == 3, "the settings table's rows come first in settings_table.def");

constexpr int RowOf(Setting s) { return static_cast<int>(s); }

// Row indices of the saver's table.
constexpr int kCausticLightingRow = RowOf(Setting::CausticLighting);
constexpr int kDorodurSpeedRow = RowOf(Setting::DorodurSpeed);
constexpr int kUrlRow = RowOf(Setting::Url);

// Held by the shell object; the defaults are the ones the load checks start
// from (volume 0 becomes full volume 101).
struct SoundSettings {
  int32_t volume = SpecOf(Setting::DorodurSound).defaultNumber;  // 1..101: volume level + 1
  int32_t balance = SpecOf(Setting::SoundBalance).defaultNumber;  // 1..101: pan level + 1, 51 the centre
  int32_t mute = SpecOf(Setting::Mute).defaultNumber;             // as stored: 0 plays

  // The field of a sound value, nullptr for a row of the settings table.
  constexpr int32_t* Field(Setting s) {
    switch (s) {
      case Setting::DorodurSound: return &volume;
      case Setting::SoundBalance: return &balance;
      case Setting::Mute: return &mute;
      default: return nullptr;
    }
  }
  constexpr const int32_t* Field(Setting s) const { return const_cast<SoundSettings*>(this)->Field(s); }
};

constexpr bool EverySoundValueHasItsField() {
  SoundSettings sound;
  for (size_t i = kSettingRowCount; i < kSettingCount; ++i)
    if (!sound.Field(Setting(i))) return false;
  return true;
}
static_assert(EverySoundValueHasItsField(), "a sound value in settings_table.def without its SoundSettings field");

}  // namespace settings
