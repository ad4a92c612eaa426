// The window, message, monitor, timer and process seam of the saver shell:
// the Win32 user, GDI and kernel calls CD3DScreensaver makes, under their own
// names and with the Win32 message numbers. The Windows back-end passes them
// through (monitors through MonitorApi and its "USER32" fallbacks); the Linux
// back-end serves them from SDL2 and X11 and translates its events into these
// messages; tests use a scripted fake.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/d3d8_types.h"
#include "gfx/graphics.h"

namespace os {

using gfx::MonitorHandle;
using gfx::WindowHandle;
using Rect = gfx::Rect;

// Window messages and their parameters, Win32's numbers.
namespace WM {
constexpr uint32_t DESTROY = 0x0002, SIZE = 0x0005, PAINT = 0x000F, CLOSE = 0x0010,
                   QUIT = 0x0012, ERASEBKGND = 0x0014, ACTIVATEAPP = 0x001C,
                   SETCURSOR = 0x0020, KEYDOWN = 0x0100, SYSKEYDOWN = 0x0104,
                   SYSCOMMAND = 0x0112, TIMER = 0x0113, MOUSEMOVE = 0x0200,
                   LBUTTONDOWN = 0x0201, RBUTTONDOWN = 0x0204, MBUTTONDOWN = 0x0207,
                   POWERBROADCAST = 0x0218, USER = 0x0400;
}
namespace SC {
constexpr uintptr_t NEXTWINDOW = 0xF040, PREVWINDOW = 0xF050, CLOSE = 0xF060,
                    SCREENSAVE = 0xF140;
}
constexpr uintptr_t PBT_APMSUSPEND = 4;

// MONITOR_DEFAULTTO... flags, DISPLAY_DEVICE_... state flags.
namespace MonitorFlags {
constexpr uint32_t DEFAULTTONULL = 0, DEFAULTTOPRIMARY = 1, DEFAULTTONEAREST = 2;
}
namespace DisplayDeviceFlags {
constexpr uint32_t ATTACHED_TO_DESKTOP = 0x1, PRIMARY_DEVICE = 0x4, MIRRORING_DRIVER = 0x8;
}

// The current settings of EnumDisplaySettings(ENUM_CURRENT_SETTINGS).
struct DisplaySettings {
  int32_t PositionX = 0, PositionY = 0;
  uint32_t PelsWidth = 0, PelsHeight = 0;
};
// DISPLAY_DEVICEA, the fields the shell reads, and the current settings of
// a device attached to the desktop (zero when they cannot be read).
struct DisplayDevice {
  char DeviceString[128] = {};
  uint32_t StateFlags = 0;
  DisplaySettings current;
};
// MONITORINFO.
struct MonitorInfo {
  Rect rcMonitor{0, 0, 0, 0};
  Rect rcWork{0, 0, 0, 0};
  uint32_t dwFlags = 0;
};

// What a saver window is.
enum class WindowKind {
  Preview,  // WS_VISIBLE | WS_CHILD over the parent's client area
  Full,     // WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE over a monitor, owned by the first
  Test,     // captioned, system menu, minimise box, 600 x 400 client area
};

// The message handler of the saver windows (CD3DScreensaver::HandleMessage).
class WindowProcedure {
 public:
  virtual ~WindowProcedure() = default;
  virtual intptr_t HandleMessage(WindowHandle window, uint32_t message, uintptr_t wParam,
                                 intptr_t lParam) = 0;
  // What a back-end's window procedure calls: an exception escaping the
  // handler (the application's code during a paint, say) stays here and the
  // message is answered with 1.
  intptr_t WindowProc(WindowHandle window, uint32_t message, uintptr_t wParam,
                      intptr_t lParam) noexcept {
    try {
      return HandleMessage(window, message, wParam, lParam);
    } catch (...) {
      return 1;
    }
  }
};

// A device context between BeginPaint and EndPaint, with the calls
// PaintWindow makes. Coordinates are the window's client coordinates.
class PaintContext {
 public:
  virtual ~PaintContext() = default;
  virtual void FillWindowColour(const Rect& rect) = 0;  // COLOR_WINDOW + 1
  virtual void FillBlack(const Rect& rect) = 0;         // stock black brush
  virtual void FrameBlack(const Rect& rect) = 0;        // FrameRect, black brush
  // DrawText with DT_WORDBREAK | DT_CENTER; with calculate set
  // (DT_CALCRECT) only measures, returning the height and adjusting *rect.
  virtual int DrawText(const char* text, Rect* rect, bool calculate) = 0;
  virtual void ExcludeClipRect(const Rect& rect) = 0;
};

// The saver password of the Windows 95/98 family, kept by the system's
// libraries ("PASSWORD.CPL", "MPR.DLL") and verified by the saver itself.
class SaverPasswords {
 public:
  virtual ~SaverPasswords() = default;
  // GetVersionEx: VER_PLATFORM_WIN32_WINDOWS, the only family whose saver
  // verifies the password; elsewhere the system does.
  virtual bool IsWin9x() = 0;
  // Loads "PASSWORD.CPL" and finds "VerifyScreenSavePwd"; false when either fails.
  virtual bool LoadPasswordVerifier() = 0;
  virtual bool VerifyPassword(WindowHandle window) = 0;  // the verifier's result
  virtual void FreePasswordVerifier() = 0;
  // "MPR.DLL" "PwdChangePasswordA"(provider, parent, 0, 0); nothing reported.
  virtual void ChangePassword(const char* provider, WindowHandle parent) = 0;
};

class SaverOs {
 public:
  virtual ~SaverOs() = default;

  // Process.
  virtual void LowerThreadPriority() = 0;    // THREAD_PRIORITY_IDLE
  // SystemParametersInfo(SPI_SCREENSAVERRUNNING, running).
  virtual void SetScreenSaverRunning(bool running) = 0;
  // LoadString from the program's string table; "" when the id is missing.
  virtual std::string LoadString(uint32_t id) = 0;
  // comctl32's common-controls initialisation (ordinal 17) the dialogs'
  // trackbars need; nothing to do where there are no such controls.
  virtual void InitCommonControls() {}
  // MessageBox(owner, text, caption, MB_ICONERROR); owner may be 0.
  virtual void ShowErrorMessage(WindowHandle owner, const char* text, const char* caption) = 0;

  // Monitors (MonitorApi: the system's functions or the single-primary fallbacks).
  // Display device number index; false past the last. Windows reads it with
  // EnumDisplayDevices and, for a device on the desktop, EnumDisplaySettings
  // of the device name it gave.
  virtual bool GetDisplayDevice(uint32_t index, DisplayDevice* out) = 0;
  virtual MonitorHandle MonitorFromRect(const Rect& rect, uint32_t flags) = 0;
  virtual MonitorHandle MonitorFromWindow(WindowHandle window, uint32_t flags) = 0;
  virtual bool GetMonitorInfo(MonitorHandle monitor, MonitorInfo* out) = 0;
  // True once after the monitors changed while running (a Wayland output
  // came or went): the windows and devices of the old table are to be
  // built again. Windows and X11 keep their monitors for the whole run.
  virtual bool TakeMonitorChange() { return false; }

  // Windows of the class "D3DSaverWndClass"; every message goes to procedure.
  virtual void RegisterSaverClass(WindowProcedure* procedure) = 0;
  // rect is the client rectangle wanted (Preview: ignored, the parent's
  // client area; Full: the monitor's screen rectangle; Test: (50,50)-(650,450)).
  // parent: the preview's parent, the owner of a full-screen window, or 0.
  virtual WindowHandle CreateSaverWindow(WindowKind kind, const Rect& rect, WindowHandle parent,
                                         const char* title) = 0;
  // A full-screen window of a monitor table that has been replaced; no
  // WM_DESTROY reaches the procedure.
  virtual void DestroySaverWindow(WindowHandle window) {}
  virtual bool GetClientRect(WindowHandle window, Rect* out) = 0;
  virtual void ScreenToClient(WindowHandle window, int32_t* x, int32_t* y) = 0;
  virtual void SetWindowPosTopmost(WindowHandle window, const Rect& screenRect) = 0;
  virtual void ShowWindowRestoreMaximize(WindowHandle window) = 0;  // SW_RESTORE, SW_MAXIMIZE
  virtual void InvalidateRect(WindowHandle window, const Rect* rect) = 0;  // no erase
  virtual void UpdateWindow(WindowHandle window) = 0;
  virtual void SetTimer(WindowHandle window, uint32_t id, uint32_t milliseconds) = 0;
  virtual void KillTimer(WindowHandle window, uint32_t id) = 0;
  virtual void HideCursor() = 0;  // SetCursor(NULL)
  // DefWindowProc.
  virtual intptr_t DefaultHandling(WindowHandle window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) = 0;
  // BeginPaint/EndPaint; the context lives until EndPaint.
  virtual PaintContext* BeginPaint(WindowHandle window) = 0;
  virtual void EndPaint(WindowHandle window, PaintContext* context) = 0;

  // Messages.
  virtual void PostMessage(WindowHandle window, uint32_t message) = 0;
  virtual void PostQuitMessage() = 0;
  // PeekMessage(PM_REMOVE) + Translate + Dispatch for all windows of the
  // thread; false when the queue was empty. *quit becomes true on WM_QUIT.
  virtual bool PeekAndDispatch(bool* quit) = 0;
  // GetMessage for one window + Translate + Dispatch; false when it read WM_QUIT.
  virtual bool GetAndDispatch(WindowHandle window) = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;

  // The system's saver password libraries; null on a system without them,
  // where input ends the saver at once and there is no password to change.
  virtual SaverPasswords* Passwords() = 0;

  // Direct3DCreate8(sdkVersion): null when there is no Direct3D 8 (or no
  // OpenGL 3.3 on Linux), the "no Direct3D" error.
  virtual gfx::Graphics* Direct3DCreate8(uint32_t sdkVersion) = 0;
};

}  // namespace os
