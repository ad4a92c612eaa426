// The SaverOs seam on Win32: process, strings and message boxes, monitors
// through MonitorApi, the "D3DSaverWndClass" windows and their procedure,
// GDI painting, the message queue, timers, the 95/98 password libraries and
// Direct3DCreate8 from d3d8.dll loaded at run time. Pairs with D3D8Graphics.
#pragma once
#include "os/saver_os.h"
#include "platform/win32/gdi_paint_context.h"
#include "platform/win32/monitor_api.h"
#include "platform/win32/win32_api.h"

namespace win32 {

class Win32SaverOs : public os::SaverOs, public os::SaverPasswords {
 public:
  explicit Win32SaverOs(HINSTANCE instance, MonitorApi::Lookup lookup = &MonitorApi::SystemLookup);
  ~Win32SaverOs() override;

  // The windows outlive the saver object (they go with the process): after
  // this their messages get the default handling.
  void DetachWindowProcedure();
  // Called with every message after the saver has handled it (test reports).
  using MessageObserver = void (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam);
  void SetMessageObserver(MessageObserver observer, void* context);

  // Process.
  void LowerThreadPriority() override;
  void SetScreenSaverRunning(bool running) override;
  std::string LoadString(uint32_t id) override;
  void InitCommonControls() override;
  void ShowErrorMessage(os::WindowHandle owner, const char* text, const char* caption) override;

  // Monitors.
  bool GetDisplayDevice(uint32_t index, os::DisplayDevice* out) override;
  os::MonitorHandle MonitorFromRect(const os::Rect& rect, uint32_t flags) override;
  os::MonitorHandle MonitorFromWindow(os::WindowHandle window, uint32_t flags) override;
  bool GetMonitorInfo(os::MonitorHandle monitor, os::MonitorInfo* out) override;

  // Windows.
  void RegisterSaverClass(os::WindowProcedure* procedure) override;
  os::WindowHandle CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                     os::WindowHandle parent, const char* title) override;
  bool GetClientRect(os::WindowHandle window, os::Rect* out) override;
  void ScreenToClient(os::WindowHandle window, int32_t* x, int32_t* y) override;
  void SetWindowPosTopmost(os::WindowHandle window, const os::Rect& screenRect) override;
  void ShowWindowRestoreMaximize(os::WindowHandle window) override;
  void InvalidateRect(os::WindowHandle window, const os::Rect* rect) override;
  void UpdateWindow(os::WindowHandle window) override;
  void SetTimer(os::WindowHandle window, uint32_t id, uint32_t milliseconds) override;
  void KillTimer(os::WindowHandle window, uint32_t id) override;
  void HideCursor() override;
  intptr_t DefaultHandling(os::WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
  os::PaintContext* BeginPaint(os::WindowHandle window) override;
  void EndPaint(os::WindowHandle window, os::PaintContext* context) override;

  // Messages.
  void PostMessage(os::WindowHandle window, uint32_t message) override;
  void PostQuitMessage() override;
  bool PeekAndDispatch(bool* quit) override;
  bool GetAndDispatch(os::WindowHandle window) override;
  void Sleep(uint32_t milliseconds) override;

  // Passwords: the 95/98 family's libraries, looked for on every system.
  os::SaverPasswords* Passwords() override { return this; }
  bool IsWin9x() override;
  bool LoadPasswordVerifier() override;
  bool VerifyPassword(os::WindowHandle window) override;
  void FreePasswordVerifier() override;
  void ChangePassword(const char* provider, os::WindowHandle parent) override;

  gfx::Graphics* Direct3DCreate8(uint32_t sdkVersion) override;

 private:
  HINSTANCE instance_;
  MonitorApi monitors_;
  HMODULE passwordLibrary_ = nullptr;
  BOOL(WINAPI* verifyPassword_)(HWND) = nullptr;
};

}  // namespace win32
