/*
 * Registers the ANSI window class under the name that window creation must repeat; the icon is
 * loaded from the given instance's resources, the cursor from the system.
 */
#include "platform/win32/saver_window_class.h"

namespace win32 {

const char kSaverWindowClass[] = "D3DSaverWndClass";
const char kWindowTitle[] = "Marevia 3D Screensaver";

void RegisterSaverClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kSaverWindowClass;
  RegisterClassA(&wc);
}

}  // namespace win32
