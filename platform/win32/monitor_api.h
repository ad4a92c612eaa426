// MonitorApi: the multi-monitor functions of "USER32", looked up once at run
// time, with the single-primary-monitor fallbacks for a system that lacks any
// of them. Win32SaverOs serves the monitor part of the SaverOs seam from it.
#pragma once
#include "platform/win32/win32_api.h"

namespace win32 {

// The fallbacks' only monitor, the primary screen.
inline const HMONITOR kPrimaryMonitor = reinterpret_cast<HMONITOR>(uintptr_t(0x12340042));

class MonitorApi {
 public:
  // Finds one function of a module; null when the module or the function is
  // missing. The real one is GetModuleHandleA + GetProcAddress; tests pass
  // their own to take the fallbacks.
  using Lookup = void* (*)(const char* module, const char* function);
  static void* SystemLookup(const char* module, const char* function);

  explicit MonitorApi(Lookup lookup = &SystemLookup) : lookup_(lookup) {}

  // The Win32 functions of the same names, with their results.
  HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);
  HMONITOR MonitorFromWindow(HWND window, DWORD flags);
  BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
  BOOL EnumDisplayDevices(const char* device, DWORD index, DISPLAY_DEVICEA* info, DWORD flags);

  // True when every function was found (resolving on first use).
  bool UsesSystem();

 private:
  void Resolve();

  using GetSystemMetricsFn = int(WINAPI*)(int);
  using MonitorFromWindowFn = HMONITOR(WINAPI*)(HWND, DWORD);
  using MonitorFromRectFn = HMONITOR(WINAPI*)(LPCRECT, DWORD);
  using MonitorFromPointFn = HMONITOR(WINAPI*)(POINT, DWORD);
  using EnumDisplayMonitorsFn = BOOL(WINAPI*)(HDC, LPCRECT, MONITORENUMPROC, LPARAM);
  using GetMonitorInfoFn = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  using EnumDisplayDevicesFn = BOOL(WINAPI*)(LPCSTR, DWORD, PDISPLAY_DEVICEA, DWORD);

  Lookup lookup_;
  bool resolved_ = false;
  GetSystemMetricsFn getSystemMetrics_ = nullptr;
  MonitorFromWindowFn monitorFromWindow_ = nullptr;
  MonitorFromRectFn monitorFromRect_ = nullptr;
  MonitorFromPointFn monitorFromPoint_ = nullptr;
  EnumDisplayMonitorsFn enumDisplayMonitors_ = nullptr;
  GetMonitorInfoFn getMonitorInfo_ = nullptr;
  EnumDisplayDevicesFn enumDisplayDevices_ = nullptr;
};

}  // namespace win32
