// marevia-dialogs-demo.exe: one dialog from the program's resources, for
// screenshots and scripted clicks under Wine.
#include "dialog_demo.h"
#include "platform/win32/win32_dialog.h"
#include "platform/win32/win32_api.h"

#include <commctrl.h>

int main(int argc, char** argv) {
  InitCommonControls();
  win32::Win32DialogHost host(reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr)));
  return dialog_demo::Run(host, argc, argv);
}
