// The dialog seam: modal dialogs made from the templates of
// resources/dialogs.h, their controls addressed by id, and the messages a
// dialog procedure receives, with the Win32 numbers. The Windows back-end
// passes them to DialogBoxParamA and SendDlgItemMessage; the GTK back-end
// builds windows from the same table; tests use a fake view. Text is the
// program's 8-bit ANSI text (code page 1252) on both builds.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/graphics.h"

namespace os {

// Messages a dialog procedure receives.
namespace DM {
constexpr uint32_t NOTIFY = 0x004E;      // wParam: control id, lParam: notification code
constexpr uint32_t INITDIALOG = 0x0110;  // wParam, lParam: 0
constexpr uint32_t COMMAND = 0x0111;     // wParam: MAKEWPARAM(control id, notification)
constexpr uint32_t HSCROLL = 0x0114;     // wParam: scroll code, lParam: the trackbar's id
constexpr uint32_t VSCROLL = 0x0115;     // as HSCROLL
}  // namespace DM

// Notification codes and flags, in namespaces like WM:: so that Windows'
// macros of the same names never meet them.
namespace BN { constexpr uint32_t CLICKED = 0; }
namespace CBN { constexpr uint32_t SELCHANGE = 1, SELENDOK = 9; }
namespace TCN { constexpr intptr_t SELCHANGE = -551; }
namespace TB { constexpr uint32_t THUMBTRACK = 5, ENDTRACK = 8; }  // scroll codes of a trackbar
namespace MB { constexpr uint32_t ICONWARNING = 0x30, ICONINFORMATION = 0x40; }
namespace CB { constexpr int32_t ERR = -1; }

inline uintptr_t MakeCommand(int32_t id, uint32_t notification) {
  return (static_cast<uintptr_t>(notification & 0xFFFF) << 16) | (static_cast<uint32_t>(id) & 0xFFFF);
}
inline int32_t CommandId(uintptr_t wParam) { return static_cast<int32_t>(wParam & 0xFFFF); }
inline uint32_t CommandCode(uintptr_t wParam) { return static_cast<uint32_t>((wParam >> 16) & 0xFFFF); }

// Where CB_ADDSTRING puts a text in a sorted (CBS_SORT) list: after every
// entry that compares less or equal, ignoring ASCII case. items[i].first is
// an entry's text.
template <class Items>
size_t SortedComboPosition(const Items& items, const char* text) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
  auto lessOrEqual = [&](const std::string& a) {
    size_t i = 0;
    for (; a[i] && text[i]; ++i)
      if (lower(a[i]) != lower(text[i])) return lower(a[i]) < lower(text[i]);
    return a[i] == '\0';  // a prefix, or equal
  };
  size_t at = 0;
  while (at < items.size() && lessOrEqual(items[at].first)) ++at;
  return at;
}

// One open dialog, as its procedure sees it.
class DialogView {
 public:
  virtual ~DialogView() = default;
  virtual gfx::WindowHandle Handle() = 0;

  // SetDlgItemTextA / GetDlgItemTextA (the hidden format statics included).
  virtual void SetText(int32_t id, const char* text) = 0;
  virtual std::string GetText(int32_t id) = 0;
  // CheckDlgButton / IsDlgButtonChecked.
  virtual void SetCheck(int32_t id, bool checked) = 0;
  virtual bool IsChecked(int32_t id) = 0;
  // EnableWindow / ShowWindow of the control.
  virtual void Enable(int32_t id, bool enabled) = 0;
  virtual void Show(int32_t id, bool shown) = 0;

  // Trackbars: TBM_SETRANGE, TBM_SETTICFREQ, TBM_SETPOS, TBM_GETPOS.
  virtual void TrackbarSetRange(int32_t id, int32_t minimum, int32_t maximum, bool redraw) = 0;
  virtual void TrackbarSetTicFreq(int32_t id, int32_t frequency) = 0;
  virtual void TrackbarSetPos(int32_t id, int32_t position, bool redraw) = 0;
  virtual int32_t TrackbarGetPos(int32_t id) = 0;

  // Combo boxes: CB_RESETCONTENT, CB_ADDSTRING (the index, sorted where the
  // control is), CB_SETITEMDATA, CB_GETITEMDATA, CB_SETCURSEL, CB_GETCURSEL
  // (CB::ERR when nothing is selected).
  virtual void ComboReset(int32_t id) = 0;
  virtual int32_t ComboAddString(int32_t id, const char* text) = 0;
  virtual void ComboSetItemData(int32_t id, int32_t index, intptr_t data) = 0;
  virtual intptr_t ComboGetItemData(int32_t id, int32_t index) = 0;
  virtual void ComboSetCurSel(int32_t id, int32_t index) = 0;
  virtual int32_t ComboGetCurSel(int32_t id) = 0;

  // Tab control: TCM_INSERTITEM (TCIF_TEXT | TCIF_IMAGE, image -1), TCM_GETCURSEL.
  virtual void TabInsertItem(int32_t id, int32_t index, const char* text) = 0;
  virtual int32_t TabGetCurSel(int32_t id) = 0;

  // MessageBoxA owned by the dialog.
  virtual void ShowMessageBox(const char* text, const char* caption, uint32_t flags) = 0;
  // EndDialog: the modal loop ends and DialogBox returns result.
  virtual void EndDialog(intptr_t result) = 0;
};

// The dialog procedure (a DLGPROC): TRUE when it handled the message.
class DialogProcedure {
 public:
  virtual ~DialogProcedure() = default;
  virtual intptr_t HandleDialogMessage(DialogView& dialog, uint32_t message, uintptr_t wParam,
                                       intptr_t lParam) = 0;
};

// What the dialogs need from the platform.
class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // DialogBoxParamA of template id, owned by parent (0: none); the result of
  // EndDialog, or -1 when the dialog could not be created.
  virtual intptr_t RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                             DialogProcedure& procedure) = 0;
  // LoadStringA of the dialog strings (2200-2212, 2220-2226); "" when missing.
  virtual std::string LoadDialogString(uint32_t id) = 0;
  // CreateProcessA(NULL, commandLine, ...) with an empty startup record;
  // true when the process was created. A build without command-line
  // processes (no shell parsing, ever) returns false.
  virtual bool CreateProcessFromCommandLine(const char* commandLine) = 0;
  // The shell's "open" of an address: ShellExecuteA(NULL, "open", url, NULL,
  // NULL, SW_SHOWMAXIMIZED); xdg-open with an argument vector on Linux.
  // Only called with addresses that passed IsSafeBrowserUrl.
  virtual void ShellOpenUrl(const char* url) = 0;
};

}  // namespace os
