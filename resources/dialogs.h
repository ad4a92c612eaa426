// The one table of the saver's dialog templates (106 configuration, 2214
// sound, 200 and 201 display settings) and of the dialogs' strings (display
// 2200-2212, a failed save 2220-2226).
// The Windows build generates its .rc templates from it (tools/dialoggen);
// the GTK back-end lays its windows out from it. Texts are UTF-8 here; the
// Windows resources carry them in code page 1252 (resources/cp1252.h).
// Positions are dialog units, as in a resource script.
#pragma once
#include <cstddef>
#include <cstdint>

#include "settings/settings_table.h"

namespace resources {

// The kind alone picks the window class and the basic style bits in Win32ClassOf. An enumerator
// added here without a case there would fall through its switch as a plain "Button" with no kind
// bits, so the two must grow together.
enum class ControlKind : uint8_t {
  DefPushButton,
  PushButton,
  GroupBox,
  Text,          // static, left aligned
  CentredText,   // static, centred
  CheckBox,      // auto check box
  RadioButton,   // auto radio button
  Trackbar,      // msctls_trackbar32
  DropDownList,  // combo box, drop-down list
  Tab,           // SysTabControl32
};

namespace ControlFlag {
// The flags are single bits, so a table row can combine them: Vertical | AutoTicksBoth is 0x6.
// Win32ClassOf tests Hidden for every kind, but the others only in the case of the kind they
// belong to; Sorted on a trackbar, for example, changes nothing.
constexpr uint32_t Hidden = 0x1;          // read at run time, never shown
constexpr uint32_t Vertical = 0x2;        // trackbar: TBS_VERT
constexpr uint32_t AutoTicksBoth = 0x4;   // trackbar: TBS_AUTOTICKS | TBS_BOTH
constexpr uint32_t NoTicks = 0x8;         // trackbar: TBS_NOTICKS
constexpr uint32_t Sorted = 0x10;         // combo box: CBS_SORT
constexpr uint32_t VScroll = 0x20;        // combo box: WS_VSCROLL
constexpr uint32_t GroupStart = 0x40;     // first radio button of a group: WS_GROUP
}  // namespace ControlFlag

// Many rows share this value, so it names no particular control: FindControl with it returns the
// first unnamed row of the dialog.
constexpr int32_t kNoId = -1;  // IDC_STATIC

// The tables fill this struct by position, so the order of the fields is part of their format;
// swapping two of the int16_t members would still compile and move every control. The text
// pointers refer to string literals, which live as long as the program.
struct DialogControl {
  int32_t id;
  ControlKind kind;
  const char* text;  // UTF-8, "" for none
  int16_t x, y, cx, cy;
  uint32_t flags;
};

// The template does not own its controls: it points to one of the constant arrays in detail, and
// since a pointer carries no length, controlCount must match that array.
struct DialogTemplate {
  uint32_t id;
  const char* caption;
  int16_t cx, cy;
  bool centred;  // DS_CENTER
  const DialogControl* controls;
  size_t controlCount;
};

struct StringEntry {
  uint32_t id;
  const char* text;  // UTF-8
};

// Windows derives the size of a dialog unit from the dialog's font, so changing the face or the
// point size rescales every position and size in the tables below.
constexpr const char* kDialogFont = "MS Shell Dlg";
constexpr int kDialogFontPoints = 8;

namespace detail {
using K = ControlKind;
namespace F = ControlFlag;

// The controls bound to settings have the settings table's ids.
constexpr int32_t kSpeedId = settings::ControlOf(settings::Setting::DorodurSpeed),
                  kBrightnessId = settings::ControlOf(settings::Setting::CausticLighting),
                  kVolumeId = settings::ControlOf(settings::Setting::DorodurSound),
                  kBalanceId = settings::ControlOf(settings::Setting::SoundBalance),
                  kSoundChoiceId = settings::ControlOf(settings::Setting::Mute);

// Ids 1 and 2 are the standard IDOK and IDCANCEL, which Windows also sends for Enter and Escape.
// An "&" in a text marks the next letter as the keyboard shortcut. A group box is only a frame
// drawn around its neighbours: the first spans x 7 to 175 and y 5 to 35, and button 1006, at x 39
// to 141 and y 15 to 29, has to be placed inside it by hand.
inline constexpr DialogControl kConfigControls[] = {
    {1, K::DefPushButton, "OK", 184, 9, 50, 14, 0},
    {2, K::PushButton, "Cancella", 184, 33, 50, 14, 0},
    {kNoId, K::GroupBox, "Vedi Impostazioni", 7, 5, 168, 30, 0},
    {1006, K::PushButton, "&Vedi Impostazioni...", 39, 15, 102, 14, 0},
    {kNoId, K::GroupBox, "Impostazioni Suono", 7, 39, 168, 30, 0},
    {1007, K::PushButton, "Impostazioni &Suono...", 39, 49, 102, 14, 0},
    {1019, K::PushButton, "Sito &Online", 184, 57, 50, 15, 0},
    {kNoId, K::GroupBox, "Impostazioni Screensaver", 7, 73, 168, 43, 0},
    {kNoId, K::Text, "Velocita Screensaver", 14, 85, 68, 9, 0},
    {kSpeedId, K::Trackbar, "", 84, 85, 86, 11, F::NoTicks},
    {kNoId, K::Text, "Luminosita", 14, 99, 95, 9, 0},
    {kBrightnessId, K::Trackbar, "", 52, 99, 118, 11, F::NoTicks},
    {kNoId, K::CentredText, "Marevia 3D Screensaver ver 1.5.3", 6, 124, 228, 19, 0},
};

// The drop-down list is sorted, so the position of an entry follows its text and not the order in
// which it was added; code that fills or reads it cannot rely on insertion order.
inline constexpr DialogControl kSoundControls[] = {
    {1, K::DefPushButton, "OK", 77, 9, 50, 14, 0},
    {2, K::PushButton, "Cancella", 77, 32, 50, 14, 0},
    {kNoId, K::GroupBox, "Volume", 9, 5, 58, 94, 0},
    {kVolumeId, K::Trackbar, "", 25, 12, 29, 75, F::Vertical | F::AutoTicksBoth},
    {kBalanceId, K::Trackbar, "", 19, 86, 39, 11, F::NoTicks},
    {kNoId, K::CentredText, "L", 11, 86, 10, 10, 0},
    {kNoId, K::CentredText, "R", 53, 86, 15, 10, 0},
    {kNoId, K::Text, "Scheda Suono", 77, 63, 52, 11, 0},
    {kSoundChoiceId, K::DropDownList, "", 77, 76, 50, 16, F::Sorted | F::VScroll},
};

// Ids used both here and in the multi-monitor dialog stand for the same control, so one handler
// can address either. Ids 2000, 2001, 2006 to 2008, 2014 and 2015 exist only in the other table,
// and FindControl gives null for them here. The hidden 2016 is a format with three %d, whose
// number and order a translation has to keep.
inline constexpr DialogControl kDisplaySingleControls[] = {
    {kNoId, K::GroupBox, "Adattatore Video", 7, 7, 241, 69, 0},
    {kNoId, K::Text, "Nome:", 13, 18, 33, 8, 0},
    {2002, K::Text, "", 57, 18, 159, 8, 0},
    {kNoId, K::Text, "Rendering:", 13, 31, 36, 8, 0},
    {2003, K::Text, "", 57, 31, 130, 17, 0},
    {2004, K::PushButton, "&Aiuto", 194, 33, 50, 14, 0},
    {2005, K::CheckBox, "&Disabilita hardware di rendering 3D", 14, 54, 215, 10, 0},
    {2009, K::GroupBox, "Modalita Visualizzazione", 7, 84, 241, 55, 0},
    {2010, K::Text, "Vedi &modalita per questo adattatore video", 13, 95, 135, 8, 0},
    {2011, K::DropDownList, "", 151, 93, 92, 133, F::VScroll},
    {2013, K::Text,
     "Nota: la modalita automatica trova il modo che lavora al meglio con le correnti "
     "impostazioni dello screensaver e dell’adattatore video.",
     13, 109, 227, 27, 0},
    {2012, K::Text, "Automatic", 184, 126, 32, 8, F::Hidden},
    {2016, K::Text, "%d by %d, %d bit color", 13, 152, 71, 8, F::Hidden},
    {1, K::DefPushButton, "OK", 143, 148, 50, 14, 0},
    {2, K::PushButton, "Cancella", 197, 148, 50, 14, 0},
};

// The tab control covers y 7 to 208, and the adapter, monitor use and display mode boxes lie
// within it, while the two-monitor box starts at y 214, below the pages. Radio buttons 2007 and
// 2008 form one group because only the first carries GroupStart; giving it to 2008 as well would
// split them, and both could then be checked at once.
inline constexpr DialogControl kDisplayMultiControls[] = {
    {2000, K::Tab, "Tab1", 7, 7, 256, 201, 0},
    {2001, K::Text, "Monitor %d", 214, 8, 32, 8, F::Hidden},
    {kNoId, K::GroupBox, "Adattatore Video", 13, 23, 244, 65, 0},
    {kNoId, K::Text, "Nome:", 19, 35, 40, 8, 0},
    {2002, K::Text, "", 65, 35, 168, 8, 0},
    {kNoId, K::Text, "Rendering:", 19, 48, 40, 8, 0},
    {2003, K::Text, "", 65, 48, 132, 17, 0},
    {2004, K::PushButton, "&Aiuto", 202, 49, 50, 14, 0},
    {2005, K::CheckBox, "&Disattiva l'hardware 3D rendering su questo monitor", 19, 71, 215, 10, 0},
    {2006, K::GroupBox, "Utilizzo Monitor", 13, 94, 244, 44, 0},
    {2007, K::RadioButton, "Vedi &screen saver su questo monitor", 19, 107, 200, 10, F::GroupStart},
    {2008, K::RadioButton, "&Non visualizzare niente su questo monitor", 19, 120, 200, 10, 0},
    {2009, K::GroupBox, "Modalita Visualizzazione", 13, 146, 244, 55, 0},
    {2010, K::Text, "Vedi &modalita per questo adattatore video", 19, 158, 162, 8, 0},
    {2011, K::DropDownList, "", 159, 156, 92, 133, F::VScroll},
    {2013, K::Text,
     "Nota: la modalita automatica trova il modo che lavora al meglio con le correnti "
     "impostazioni dello screensaver e dell’adattatore video",
     19, 173, 232, 22, 0},
    {2012, K::Text, "Automatic", 193, 182, 32, 8, F::Hidden},
    {2016, K::Text, "%d by %d, %d bit color", 7, 265, 71, 8, F::Hidden},
    {2014, K::GroupBox, "Impostazioni Doppio Monitor", 7, 214, 256, 32, 0},
    {2015, K::CheckBox, "Mostra &immagini in ordine inverso", 22, 227, 210, 10, 0},
    {1, K::DefPushButton, "OK", 159, 259, 50, 14, 0},
    {2, K::PushButton, "Cancella", 213, 259, 50, 14, 0},
};

// Taking the array by reference lets the compiler deduce its length, so adding a row updates
// controlCount by itself. Passing a plain pointer does not compile.
template <size_t N>
constexpr size_t Count(const DialogControl (&)[N]) { return N; }
}  // namespace detail

constexpr uint32_t kConfigDialogId = 106;
constexpr uint32_t kSoundDialogId = 2214;
constexpr uint32_t kDisplaySingleDialogId = 200;
constexpr uint32_t kDisplayMultiDialogId = 201;

// Each row ties an id to its control array and takes the count from that same array; the two names
// in a row must agree, or FindControl would stop early or read past the end.
inline constexpr DialogTemplate kDialogs[] = {
    {kConfigDialogId, "Marevia 3D Screensaver", 240, 148, true, detail::kConfigControls,
     detail::Count(detail::kConfigControls)},
    {kSoundDialogId, "Impostazioni Suono", 134, 107, true, detail::kSoundControls,
     detail::Count(detail::kSoundControls)},
    {kDisplaySingleDialogId, "Vedi Impostazioni", 255, 170, false, detail::kDisplaySingleControls,
     detail::Count(detail::kDisplaySingleControls)},
    {kDisplayMultiDialogId, "Vedi Impostazioni", 270, 281, false, detail::kDisplayMultiControls,
     detail::Count(detail::kDisplayMultiControls)},
};

namespace detail {
// This text and the next two each serve two ids (2202 and 2203, 2205 and 2206, 2208 and 2209), so
// an edit here changes both messages.
inline constexpr const char kHardwareButNeedsSoftware[] =
    "Questo adattatore video supporta hardware con rendering 3D, ma questo screensaver richiede "
    "funzionalita non disponibili nell’hardware. Questo screensaver non puo essere visualizzato "
    "su questo monitor.";
inline constexpr const char kNoHardware[] =
    "Questo adattatore video non supporta hardware con rendering 3D. Questo screensaver non "
    "potra essere visualizzato su questo monitor.";
inline constexpr const char kHardwareDisabled[] =
    "Questo adattatore video supporta hardware rendering 3D ma e disabilitato. Questo "
    "screensaver non potra essere visualizzato su questo monitor.";
}  // namespace detail

// The ids have a gap from 2213 to 2219, for which FindDialogString returns null. Characters
// outside ASCII must exist in code page 1252: the U+2019 apostrophe does, as byte 0x92.
inline constexpr StringEntry kDialogStrings[] = {
    {2200,
     "Questo adattatore video supporta hardware con rendering 3D. Questo screen saver puo essere "
     "visualizzato su questo monitor."},
    {2201,
     "Questo adattatore video supporta hardware con rendering 3D ma questo screensaver richiede "
     "funzionalita non disponibili nell’hardware. Sara invece utilizzato un software compatibile. "
     "Questo screen saver puo essere visualizzato su questo monitor."},
    {2202, detail::kHardwareButNeedsSoftware},
    {2203, detail::kHardwareButNeedsSoftware},
    {2204,
     "Questo adattatore video non supporta hardware con rendering 3D. Verra utilizzato un "
     "software compatibile. Questo screensaver potra essere visualizzato su questo monitor."},
    {2205, detail::kNoHardware},
    {2206, detail::kNoHardware},
    {2207,
     "Questo adattatore video supporta hardware rendering 3D ma e disabilitato. Questo "
     "screensaver potra essere visualizzato su questo monitor."},
    {2208, detail::kHardwareDisabled},
    {2209, detail::kHardwareDisabled},
    {2210, "Questo screensaver puo usare hardware 3D rendering su questo monitor."},
    {2211, "Questo screensaver puo usare software 3D rendering su questo monitor."},
    {2212, "Questo screensaver non puo essere visualizzato su questo monitor."},
    // The configuration dialog's OK when the settings did not get to the
    // store: the first line, then the reason (by the store's result code).
    {2220, "Impossibile salvare le impostazioni. Le modifiche non sono state perse: premi OK per "
           "riprovare o Cancella per uscire senza salvare."},
    {2221, "Accesso negato: non e permesso scrivere le impostazioni."},
    {2222, "Spazio su disco esaurito."},
    {2223, "Al posto del file delle impostazioni c'e una cartella o un file speciale."},
    {2224, "Le impostazioni sono troppo grandi per essere salvate."},
    {2225, "Ci sono troppe copie danneggiate del file delle impostazioni: eliminane qualcuna."},
    {2226, "Errore di sistema"},
};

// The ids of the save failure's texts.
constexpr uint32_t kSaveFailedString = 2220, kSaveDeniedString = 2221, kSaveDiskFullString = 2222,
                   kSaveNotAFileString = 2223, kSaveTooLargeString = 2224, kSaveNoCopyNameString = 2225,
                   kSaveSystemErrorString = 2226;

// Usable at compile time as well as at run time. The result points into kDialogs and stays valid
// for the whole run.
constexpr const DialogTemplate* FindDialog(uint32_t id) {
  // The loop variable must be a reference: with a copy, the returned address would be that of a
  // local that is gone after the return.
  for (const DialogTemplate& d : kDialogs)
    if (d.id == id) return &d;
  return nullptr;
}

// Searches one dialog only, since the same id can occur in several; the first match wins.
constexpr const DialogControl* FindControl(const DialogTemplate& dialog, int32_t id) {
  for (size_t i = 0; i < dialog.controlCount; ++i)
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  // A control may be present in one display dialog and absent in the other, so callers that serve
  // both have to expect null.
  return nullptr;
}

// Covers only the dialogs' strings; the window title and the shell's error texts have their own
// table and lookup, FindString.
constexpr const char* FindDialogString(uint32_t id) {
  for (const StringEntry& s : kDialogStrings)
    if (s.id == id) return s.text;
  return nullptr;
}

// The Win32 window class and style of a control, for the resource script and
// for checking the built resources against this table.
struct Win32ControlClass {
  const char* className;
  uint32_t style;  // WS_CHILD | WS_VISIBLE included unless hidden
};

// Builds the style from three layers: the child and visible bits, the bits of the kind, then those
// of the flags. The volume slider, for example, gives 0x50000000 | 0x10000 | 0x2 | 0x9 =
// 0x5001000B, and a plain OK button 0x50010001.
constexpr Win32ControlClass Win32ClassOf(const DialogControl& c) {
  constexpr uint32_t kChild = 0x40000000, kVisible = 0x10000000, kTabStop = 0x00010000,
                     kGroup = 0x00020000, kVScroll = 0x00200000;  // WS_...
  // A hidden control is still created as a child window with its text, merely without WS_VISIBLE;
  // 2012 comes out as 0x40000000.
  uint32_t style = kChild | ((c.flags & ControlFlag::Hidden) ? 0 : kVisible);
  // Stands for the five button-like kinds, group box included; the remaining cases replace it.
  const char* cls = "Button";
  switch (c.kind) {
    case ControlKind::DefPushButton: style |= 0x1 | kTabStop; break;      // BS_DEFPUSHBUTTON
    case ControlKind::PushButton: style |= 0x0 | kTabStop; break;         // BS_PUSHBUTTON
    // No tab stop, because a frame takes no input.
    case ControlKind::GroupBox: style |= 0x7; break;                        // BS_GROUPBOX
    case ControlKind::CheckBox: style |= 0x3 | kTabStop; break;           // BS_AUTOCHECKBOX
    case ControlKind::RadioButton:                                          // BS_AUTORADIOBUTTON
      // Only the first button of a group is a tab stop; the arrow keys move within the group. So
      // 2007 gets 0x50030009 and 2008 only 0x50000009.
      style |= 0x9 | ((c.flags & ControlFlag::GroupStart) ? (kGroup | kTabStop) : 0);
      break;
    case ControlKind::Text: cls = "Static"; break;                          // SS_LEFT
    case ControlKind::CentredText: cls = "Static"; style |= 0x1; break;     // SS_CENTER
    case ControlKind::Trackbar:
      cls = "msctls_trackbar32";
      style |= kTabStop;
      // The low style bits mean something different for each window class, so these values hold
      // only for trackbars. Without this flag the slider is horizontal.
      if (c.flags & ControlFlag::Vertical) style |= 0x2;                   // TBS_VERT
      if (c.flags & ControlFlag::AutoTicksBoth) style |= 0x1 | 0x8;        // TBS_AUTOTICKS | TBS_BOTH
      if (c.flags & ControlFlag::NoTicks) style |= 0x10;                   // TBS_NOTICKS
      break;
    case ControlKind::DropDownList:
      cls = "ComboBox";
      style |= 0x3 | kTabStop;                                            // CBS_DROPDOWNLIST
      if (c.flags & ControlFlag::Sorted) style |= 0x100;                   // CBS_SORT
      if (c.flags & ControlFlag::VScroll) style |= kVScroll;
      break;
    case ControlKind::Tab: cls = "SysTabControl32"; style |= kTabStop; break;
  }
  return {cls, style};
}

// The dialog's own style: DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
// DS_SETFONT, and DS_CENTER where the table asks for it.
constexpr uint32_t Win32DialogStyle(const DialogTemplate& d) {
  // Gives 0x80C800C0, or 0x80C808C0 when centred. DS_SETFONT (0x40) announces that the template
  // names a font, so a template built with this style must also carry the face and point size.
  return 0x80u | 0x80000000u | 0x00C00000u | 0x00080000u | 0x40u | (d.centred ? 0x800u : 0u);
}

}  // namespace resources
