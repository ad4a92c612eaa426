// Dialog views over real dialog windows. The dialog procedure receives the
// messages with Win32's numbers; only the pointer-carrying ones are unpacked
// (WM_NOTIFY's NMHDR, the trackbar window of WM_HSCROLL/WM_VSCROLL) so the
// portable procedure sees control ids.
#include "platform/win32/win32_dialog.h"

#include <string>

#include "platform/win32/win32_api.h"

#include <commctrl.h>
#include <shellapi.h>

namespace win32 {

namespace {

// Keeps only the window handle and does not own the window. Every control call is a synchronous
// send, so a text pointer passed in has to live only until the call returns.
class Win32DialogView : public os::DialogView {
 public:
  explicit Win32DialogView(HWND dialog) : dialog_(dialog) {}
  gfx::WindowHandle Handle() override { return reinterpret_cast<gfx::WindowHandle>(dialog_); }
  void SetText(int32_t id, const char* text) override { SetDlgItemTextA(dialog_, id, text); }
  std::string GetText(int32_t id) override {
    // Text beyond 1023 characters is cut off. The zeroed buffer makes a missing control read as an
    // empty string.
    char buffer[1024] = {};
    GetDlgItemTextA(dialog_, id, buffer, sizeof(buffer));
    return buffer;
  }
  void SetCheck(int32_t id, bool checked) override {
    CheckDlgButton(dialog_, id, checked ? BST_CHECKED : BST_UNCHECKED);
  }
  // A three-state button in its indeterminate state reads as not checked.
  bool IsChecked(int32_t id) override { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }
  void Enable(int32_t id, bool enabled) override {
    // An id the template lacks gives a null handle and is skipped, so one procedure can serve
    // templates with different controls.
    if (HWND c = GetDlgItem(dialog_, id)) EnableWindow(c, enabled);
  }
  void Show(int32_t id, bool shown) override {
    if (HWND c = GetDlgItem(dialog_, id)) ShowWindow(c, shown ? SW_SHOW : SW_HIDE);
  }
  void TrackbarSetRange(int32_t id, int32_t minimum, int32_t maximum, bool redraw) override {
    // Both limits travel in one LPARAM as 16-bit halves: 0 and 100 become 0x00640000. A limit
    // outside 16 bits would lose its upper part.
    Send(id, TBM_SETRANGE, redraw, MAKELPARAM(minimum, maximum));
  }
  void TrackbarSetTicFreq(int32_t id, int32_t frequency) override { Send(id, TBM_SETTICFREQ, frequency, 0); }
  void TrackbarSetPos(int32_t id, int32_t position, bool redraw) override {
    Send(id, TBM_SETPOS, redraw, position);
  }
  int32_t TrackbarGetPos(int32_t id) override { return static_cast<int32_t>(Send(id, TBM_GETPOS, 0, 0)); }
  void ComboReset(int32_t id) override { Send(id, CB_RESETCONTENT, 0, 0); }
  // Returns the index where the entry landed, which in a sorted list need not be the last one, or
  // -1 on an error. Use that index for ComboSetItemData.
  int32_t ComboAddString(int32_t id, const char* text) override {
    return static_cast<int32_t>(Send(id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
  }
  void ComboSetItemData(int32_t id, int32_t index, intptr_t data) override {
    Send(id, CB_SETITEMDATA, index, data);
  }
  intptr_t ComboGetItemData(int32_t id, int32_t index) override { return Send(id, CB_GETITEMDATA, index, 0); }
  void ComboSetCurSel(int32_t id, int32_t index) override { Send(id, CB_SETCURSEL, index, 0); }
  // Gives -1 while nothing is selected, so check it before using it as an index.
  int32_t ComboGetCurSel(int32_t id) override { return static_cast<int32_t>(Send(id, CB_GETCURSEL, 0, 0)); }
  void TabInsertItem(int32_t id, int32_t index, const char* text) override {
    TCITEMA item = {};
    // With TCIF_IMAGE set, an image index of -1 gives the tab no picture. The const_cast is needed
    // because TCITEMA also serves for reading text back; inserting only reads it.
    item.mask = TCIF_TEXT | TCIF_IMAGE;
    item.pszText = const_cast<char*>(text);
    item.iImage = -1;
    Send(id, TCM_INSERTITEMA, index, reinterpret_cast<LPARAM>(&item));
  }
  int32_t TabGetCurSel(int32_t id) override { return static_cast<int32_t>(Send(id, TCM_GETCURSEL, 0, 0)); }
  void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override {
    MessageBoxA(dialog_, text, caption, flags);
  }
  // Only marks the dialog as ending. DialogBoxParamA returns the result after the running handler
  // has returned, so the view stays valid for the rest of that handler.
  void EndDialog(intptr_t result) override { ::EndDialog(dialog_, result); }

 private:
  LRESULT Send(int32_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageA(dialog_, id, message, wParam, lParam);
  }
  HWND dialog_;
};

// Lives on RunDialog's stack for the whole modal loop and is the link between the window and the
// portable procedure. The view starts null and is filled in by WM_INITDIALOG.
struct DialogContext {
  os::DialogProcedure* procedure;
  Win32DialogView* view;
};

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* context = reinterpret_cast<DialogContext*>(lParam);
    // The context and view are stored before the handler runs, because filling in controls there
    // can send WM_COMMAND or WM_NOTIFY back into this procedure, which then needs both.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    context->view = new Win32DialogView(dialog);
    return context->procedure->HandleDialogMessage(*context->view, os::DM::INITDIALOG, 0, 0);
  }
  auto* context = reinterpret_cast<DialogContext*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Windows sends some messages, WM_SETFONT among them, before WM_INITDIALOG. They find no context
  // yet and get the default handling.
  if (!context || !context->view) return FALSE;
  switch (message) {
    case WM_COMMAND:
      return context->procedure->HandleDialogMessage(*context->view, os::DM::COMMAND, wParam, 0);
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // A trackbar passes its own window in lParam, while the dialog's own scroll bars pass zero,
      // which is reported as id 0. The scroll request and position stay packed in wParam.
      const intptr_t id = lParam ? GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) : 0;
      return context->procedure->HandleDialogMessage(
          *context->view, message == WM_HSCROLL ? os::DM::HSCROLL : os::DM::VSCROLL, wParam, id);
    }
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) return FALSE;
      // Notification codes are negative numbers held in an unsigned field. Casting to int first
      // restores the sign before widening: TCN_SELCHANGE arrives as 4294966745 and is passed on as
      // -551, also where intptr_t has 64 bits.
      return context->procedure->HandleDialogMessage(*context->view, os::DM::NOTIFY, header->idFrom,
                                                     static_cast<intptr_t>(static_cast<int>(header->code)));
    }
    default:
      return FALSE;
  }
}

}  // namespace

intptr_t Win32DialogHost::RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                                    os::DialogProcedure& procedure) {
  // Blocks until the dialog ends, so the context and the procedure reference stay valid
  // throughout.
  DialogContext context{&procedure, nullptr};
  const INT_PTR result =
      DialogBoxParamA(reinterpret_cast<HINSTANCE>(instance_), MAKEINTRESOURCEA(templateId),
                      reinterpret_cast<HWND>(parent), DialogProc, reinterpret_cast<LPARAM>(&context));
  // The view is deleted only after the window is gone. If the dialog could not be created it is
  // still null and the delete does nothing.
  delete context.view;
  return result;
}

std::string Win32DialogHost::LoadDialogString(uint32_t id) {
  char buffer[1024] = {};
  const int n = LoadStringA(reinterpret_cast<HINSTANCE>(instance_), id, buffer, sizeof(buffer));
  // The count excludes the terminator, and a missing string gives 0, hence an empty result.
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool Win32DialogHost::CreateProcessFromCommandLine(const char* commandLine) {
  // CreateProcessA may write into its command line.
  std::string line(commandLine);
  line.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // With no separate application name, the program is the first token of the command line, so a
  // path with spaces needs quotes.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return false;
  // Closing the handles does not end the new process; keeping them would leak two handles for each
  // launch.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

void Win32DialogHost::ShellOpenUrl(const char* url) {
  ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace win32
