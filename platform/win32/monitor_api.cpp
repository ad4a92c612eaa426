/*
 * Answers monitor queries from USER32 when the whole set of functions is there, and otherwise as
 * if the primary screen were the only monitor. The queries start with Resolve, which fills the
 * function pointers once through lookup_ and then leaves them either all set or all null. A query
 * therefore needs to test just its own pointer before forwarding the call or working out the
 * fallback answer. The fallbacks hand out kPrimaryMonitor, and GetMonitorInfo accepts no other
 * handle in that mode.
 */
#include "platform/win32/monitor_api.h"

#include <cstring>

namespace win32 {

namespace {

// These are the smallest sizes a caller may declare in cbSize or cb before a fallback writes to
// its structure; the assertions at the end tie them to the real structures.
constexpr DWORD kMonitorInfoSize = 40;     // MONITORINFO
constexpr DWORD kMonitorInfoExSize = 72;   // MONITORINFOEXA
constexpr DWORD kDisplayDeviceSize = 424;  // DISPLAY_DEVICEA

// With a single monitor the nearest one is the primary one, so both flags give the same answer.
// MONITOR_DEFAULTTONULL is 0 and yields false, which sends the caller on to the position test.
bool DefaultsToPrimary(DWORD flags) {
  return (flags & (MONITOR_DEFAULTTOPRIMARY | MONITOR_DEFAULTTONEAREST)) != 0;
}

// At most 31 characters and the terminator, as the fallbacks copy names.
void CopyName(char* to, const char* from) {
  std::strncpy(to, from, 31);
  // strncpy adds no terminator when the source fills all 31 characters, so it is written here; the
  // destination needs 32 bytes.
  to[31] = '\0';
}

template <typename T>
T Find(MonitorApi::Lookup lookup, const char* name) {
  return reinterpret_cast<T>(lookup("USER32", name));
}

}  // namespace

void* MonitorApi::SystemLookup(const char* module, const char* function) {
  HMODULE handle = GetModuleHandleA(module);
  if (!handle) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(handle, function));
}

void MonitorApi::Resolve() {
  if (resolved_) return;
  // Set before the lookups, so an incomplete set is not searched for again on later calls.
  resolved_ = true;
  getSystemMetrics_ = Find<GetSystemMetricsFn>(lookup_, "GetSystemMetrics");
  monitorFromWindow_ = Find<MonitorFromWindowFn>(lookup_, "MonitorFromWindow");
  monitorFromRect_ = Find<MonitorFromRectFn>(lookup_, "MonitorFromRect");
  monitorFromPoint_ = Find<MonitorFromPointFn>(lookup_, "MonitorFromPoint");
  enumDisplayMonitors_ = Find<EnumDisplayMonitorsFn>(lookup_, "EnumDisplayMonitors");
  getMonitorInfo_ = Find<GetMonitorInfoFn>(lookup_, "GetMonitorInfoA");
  enumDisplayDevices_ = Find<EnumDisplayDevicesFn>(lookup_, "EnumDisplayDevicesA");
  // All or nothing: a partial set would mix real and invented monitors.
  if (!getSystemMetrics_ || !monitorFromWindow_ || !monitorFromRect_ || !monitorFromPoint_ ||
      !enumDisplayMonitors_ || !getMonitorInfo_ || !enumDisplayDevices_) {
    getSystemMetrics_ = nullptr;
    monitorFromWindow_ = nullptr;
    monitorFromRect_ = nullptr;
    monitorFromPoint_ = nullptr;
    enumDisplayMonitors_ = nullptr;
    getMonitorInfo_ = nullptr;
    enumDisplayDevices_ = nullptr;
  }
}

bool MonitorApi::UsesSystem() {
  Resolve();
  // One pointer can speak for all seven because Resolve clears the whole set when any is missing.
  return monitorFromRect_ != nullptr;
}

HMONITOR MonitorApi::MonitorFromRect(const RECT* rect, DWORD flags) {
  Resolve();
  if (monitorFromRect_) return monitorFromRect_(rect, flags);
  if (DefaultsToPrimary(flags)) return kPrimaryMonitor;
  // Right and bottom edges are exclusive: on a 1920x1080 screen a rectangle with left = 1920 or
  // right = 0 lies outside, while left = 1919 still counts.
  if (rect->right > 0 && rect->bottom > 0 && rect->left < ::GetSystemMetrics(SM_CXSCREEN) &&
      rect->top < ::GetSystemMetrics(SM_CYSCREEN))
    return kPrimaryMonitor;
  return nullptr;
}

HMONITOR MonitorApi::MonitorFromWindow(HWND window, DWORD flags) {
  Resolve();
  if (monitorFromWindow_) return monitorFromWindow_(window, flags);
  if (DefaultsToPrimary(flags)) return kPrimaryMonitor;
  RECT rect;
  if (IsIconic(window)) {
    // A minimised window counts where it would be restored.
    WINDOWPLACEMENT placement = {};
    // GetWindowPlacement requires the length to be filled in before the call.
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(window, &placement)) return nullptr;
    rect = placement.rcNormalPosition;
  } else if (!GetWindowRect(window, &rect)) {
    return nullptr;
  }
  // Neither a system function nor a default flag applies by now, so this call comes down to the
  // overlap test with the screen.
  return MonitorFromRect(&rect, flags);
}

BOOL MonitorApi::GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  Resolve();
  if (getMonitorInfo_) return getMonitorInfo_(monitor, info);
  RECT work;
  // The work area goes into a local first, so a refused call leaves the caller's structure
  // untouched.
  if (monitor != kPrimaryMonitor || !info || info->cbSize < kMonitorInfoSize ||
      !SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
    return FALSE;
  info->rcMonitor = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  info->rcWork = work;
  info->dwFlags = MONITORINFOF_PRIMARY;
  // The name field exists only in the larger structure: a cbSize from 40 to 71 gets the plain
  // fields alone.
  if (info->cbSize >= kMonitorInfoExSize)
    CopyName(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, "DISPLAY");
  return TRUE;
}

BOOL MonitorApi::EnumDisplayDevices(const char* device, DWORD index, DISPLAY_DEVICEA* info,
                                    DWORD flags) {
  Resolve();
  if (enumDisplayDevices_) return enumDisplayDevices_(device, index, info, flags);
  // The fallback list has one entry, index 0 of the null device; index 1 returns FALSE, which ends
  // a caller's enumeration.
  if (device || index != 0 || !info || info->cb < kDisplayDeviceSize) return FALSE;
  CopyName(info->DeviceName, "DISPLAY");
  CopyName(info->DeviceString, "DISPLAY");
  info->StateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE;
  return TRUE;
}

static_assert(sizeof(MONITORINFO) == kMonitorInfoSize);
static_assert(sizeof(MONITORINFOEXA) == kMonitorInfoExSize);
static_assert(sizeof(DISPLAY_DEVICEA) == kDisplayDeviceSize);

}  // namespace win32
