// The window class every saver window belongs to, "D3DSaverWndClass": Win32SaverOs
// registers it with its window procedure, the snapshot tool with a plain one.
#pragma once
#include "platform/win32/win32_api.h"

namespace win32 {

extern const char kSaverWindowClass[];  // "D3DSaverWndClass"
extern const char kWindowTitle[];       // "Marevia 3D Screensaver"
constexpr UINT kIconId = 101;

// CS_HREDRAW | CS_VREDRAW, icon 101, the arrow cursor, the stock black brush,
// no menu, no extra bytes. Once per process: a second registration fails and
// is ignored, the class stays as first registered.
void RegisterSaverClass(HINSTANCE instance, WNDPROC procedure);

}  // namespace win32
