/*
 * Carries out the saver's system calls and routes window messages back to it. RegisterSaverClass
 * stores the message receiver in a process-wide pointer, and CreateSaverWindow then makes windows
 * of that class whose messages reach it through one static procedure. The message loop methods
 * take messages off the queue and dispatch them, which ends in that same procedure. Painting runs
 * as a BeginPaint and EndPaint pair, and the password library stays loaded between its load and
 * free calls.
 */
#include "platform/win32/win32_saver_os.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/win32/d3d8_graphics.h"
#include "platform/win32/saver_window_class.h"

#include <commctrl.h>

namespace win32 {

// Message numbers and flags cross the seam unconverted in both directions, so a constant that
// differs from Windows' must stop the build.
static_assert(os::WM::DESTROY == WM_DESTROY && os::WM::PAINT == WM_PAINT &&
              os::WM::ERASEBKGND == WM_ERASEBKGND && os::WM::ACTIVATEAPP == WM_ACTIVATEAPP &&
              os::WM::SETCURSOR == WM_SETCURSOR && os::WM::KEYDOWN == WM_KEYDOWN &&
              os::WM::SYSCOMMAND == WM_SYSCOMMAND && os::WM::TIMER == WM_TIMER &&
              os::WM::MOUSEMOVE == WM_MOUSEMOVE && os::WM::POWERBROADCAST == WM_POWERBROADCAST &&
              os::WM::USER == WM_USER && os::WM::QUIT == WM_QUIT);
static_assert(os::SC::CLOSE == SC_CLOSE && os::SC::SCREENSAVE == SC_SCREENSAVE);
static_assert(os::MonitorFlags::DEFAULTTONEAREST == MONITOR_DEFAULTTONEAREST);
static_assert(os::DisplayDeviceFlags::MIRRORING_DRIVER == DISPLAY_DEVICE_MIRRORING_DRIVER &&
              os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP == DISPLAY_DEVICE_ATTACHED_TO_DESKTOP);
static_assert(sizeof(os::Rect) == sizeof(RECT));

namespace {

// A child style without border or caption, so the preview's client area is its whole window.
constexpr DWORD kPreviewStyle = WS_VISIBLE | WS_CHILD;
constexpr DWORD kFullStyle = WS_POPUP | WS_VISIBLE;
constexpr DWORD kTestStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kDevModeSize = 156;  // DEVMODEA
// The size is reported to Windows in dmSize, so headers that lay the structure out differently
// must not compile.
static_assert(sizeof(DEVMODEA) == kDevModeSize);

// The saver object every window's messages go to (one per process, like the
// saver itself).
os::WindowProcedure* g_procedure = nullptr;
// Optional and shared by the whole process; a later SetMessageObserver call replaces both the
// function and its context.
Win32SaverOs::MessageObserver g_observer = nullptr;
void* g_observerContext = nullptr;

HWND Hwnd(os::WindowHandle w) { return reinterpret_cast<HWND>(w); }
os::WindowHandle Handle(HWND w) { return reinterpret_cast<os::WindowHandle>(w); }
HMONITOR Hmonitor(os::MonitorHandle m) { return reinterpret_cast<HMONITOR>(m); }
os::MonitorHandle Handle(HMONITOR m) { return reinterpret_cast<os::MonitorHandle>(m); }
RECT Native(const os::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }
os::Rect Ours(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

LRESULT CALLBACK SaverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Taken into a local because handling the message may detach the saver and clear the global.
  os::WindowProcedure* procedure = g_procedure;
  if (!procedure) return DefWindowProcA(window, message, wParam, lParam);
  // Nothing may unwind through the system's dispatch.
  const LRESULT result = procedure->WindowProc(Handle(window), message, wParam, lParam);
  // Read again after the handler, so an observer removed during this message is not called for it.
  if (g_observer) g_observer(g_observerContext, message, wParam, lParam);
  return result;
}

// A paint context between BeginPaint and EndPaint, with its PAINTSTRUCT.
class WindowPaint : public GdiPaintContext {
 public:
  // The base starts with a null device context because BeginPaint needs paint_, which is
  // constructed after the base. The real one is put in once the members exist.
  explicit WindowPaint(HWND window) : GdiPaintContext(nullptr), window_(window) {
    dc_ = ::BeginPaint(window, &paint_);
  }
  ~WindowPaint() override { ::EndPaint(window_, &paint_); }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
};

}  // namespace

Win32SaverOs::Win32SaverOs(HINSTANCE instance, MonitorApi::Lookup lookup)
    : instance_(instance), monitors_(lookup) {}

Win32SaverOs::~Win32SaverOs() {
  // Messages still arriving for open windows would otherwise reach a saver object that may no
  // longer exist.
  DetachWindowProcedure();
  FreePasswordVerifier();
}

void Win32SaverOs::DetachWindowProcedure() {
  g_procedure = nullptr;
  // The context may stay behind, as it is used only while an observer is set.
  g_observer = nullptr;
}

void Win32SaverOs::SetMessageObserver(MessageObserver observer, void* context) {
  g_observer = observer;
  g_observerContext = context;
}

// Process.


void Win32SaverOs::LowerThreadPriority() {
  // Affects the calling thread only, so call it on the thread that draws.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

bool Win32SaverOs::IsWin9x() {
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // A failed query counts as not being of the 95/98 family.
  if (!GetVersionExA(&version)) return false;
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

void Win32SaverOs::SetScreenSaverRunning(bool running) {
  BOOL previous = FALSE;
  // On the 95/98 family this flag holds back system keys such as Ctrl+Alt+Del, so a call with true
  // needs a later one with false.
  SystemParametersInfoA(SPI_SCREENSAVERRUNNING, running ? TRUE : FALSE, &previous, 0);
}

std::string Win32SaverOs::LoadString(uint32_t id) {
  // The longest text the shell keeps is 4000 characters.
  char text[4096];
  int n = LoadStringA(instance_, id, text, sizeof(text));
  // A missing id gives a count of 0 and so an empty string.
  return n > 0 ? std::string(text, size_t(n)) : std::string();
}

void Win32SaverOs::InitCommonControls() { ::InitCommonControls(); }

void Win32SaverOs::ShowErrorMessage(os::WindowHandle owner, const char* text,
                                    const char* caption) {
  MessageBoxA(Hwnd(owner), text, caption, MB_ICONERROR);
}

// Monitors.

bool Win32SaverOs::GetDisplayDevice(uint32_t index, os::DisplayDevice* out) {
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof(device);
  // False leaves the output untouched.
  if (!monitors_.EnumDisplayDevices(nullptr, index, &device, 0)) return false;
  *out = {};
  static_assert(sizeof(out->DeviceString) == sizeof(device.DeviceString));
  std::memcpy(out->DeviceString, device.DeviceString, sizeof(out->DeviceString));
  // The copy takes the whole array, so the last byte is forced to zero in case the name fills it.
  out->DeviceString[sizeof(out->DeviceString) - 1] = '\0';
  out->StateFlags = device.StateFlags;
  // A device outside the desktop has no current position; it is still reported as found, with its
  // mode left at zero.
  if (!(device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP)) return true;
  device.DeviceName[sizeof(device.DeviceName) - 1] = '\0';
  DEVMODEA mode = {};
  mode.dmSize = kDevModeSize;
  mode.dmDriverExtra = 0;
  // If the mode cannot be read, the rectangle stays zero and the device still counts as found.
  // Positions are signed: a 1024 pixel wide monitor left of the primary one starts at x = -1024.
  if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode))
    out->current = {int32_t(mode.dmPosition.x), int32_t(mode.dmPosition.y), mode.dmPelsWidth,
                    mode.dmPelsHeight};
  return true;
}

os::MonitorHandle Win32SaverOs::MonitorFromRect(const os::Rect& rect, uint32_t flags) {
  RECT r = Native(rect);
  return Handle(monitors_.MonitorFromRect(&r, flags));
}

os::MonitorHandle Win32SaverOs::MonitorFromWindow(os::WindowHandle window, uint32_t flags) {
  return Handle(monitors_.MonitorFromWindow(Hwnd(window), flags));
}

bool Win32SaverOs::GetMonitorInfo(os::MonitorHandle monitor, os::MonitorInfo* out) {
  MONITORINFO info = {};
  // The size field must be set before the call, as it tells the system which structure it is
  // given.
  info.cbSize = sizeof(info);
  if (!monitors_.GetMonitorInfo(Hmonitor(monitor), &info)) return false;
  out->rcMonitor = Ours(info.rcMonitor);
  out->rcWork = Ours(info.rcWork);
  out->dwFlags = info.dwFlags;
  return true;
}

// Windows.

void Win32SaverOs::RegisterSaverClass(os::WindowProcedure* procedure) {
  // Must come before any CreateSaverWindow: that passes this pointer on, and the first messages
  // arrive while CreateWindowExA is still running.
  g_procedure = procedure;
  // The qualifier picks the free function; without it the name would mean this method.
  win32::RegisterSaverClass(instance_, &SaverWindowProc);
}

os::WindowHandle Win32SaverOs::CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                                 os::WindowHandle parent, const char* title) {
  // Each kind settles its style, rectangle and owner here, and one creation call below serves all
  // three.
  DWORD exStyle = 0, style = 0;
  RECT r = Native(rect);
  HWND owner = Hwnd(parent);
  switch (kind) {
    case os::WindowKind::Preview:
      // Over the whole client area of the control panel's preview frame.
      style = kPreviewStyle;
      // Replaces the caller's rectangle with the parent's client area, which starts at (0, 0) as a
      // child's coordinates require. A parent that has gone away gives no window.
      if (!::GetClientRect(owner, &r)) return 0;
      AdjustWindowRect(&r, style, FALSE);
      break;
    case os::WindowKind::Full:
      exStyle = WS_EX_TOPMOST;
      // A popup has no frame, so the rectangle is used unadjusted and the client area covers
      // exactly that part of the screen.
      style = kFullStyle;
      break;
    case os::WindowKind::Test:
      style = kTestStyle;
      // Grows the rectangle by frame and caption so that the client area keeps the requested size:
      // (50, 50)-(650, 450) still gives 600 x 400 inside, with the window's corner above and left
      // of (50, 50).
      AdjustWindowRect(&r, style, FALSE);
      // The test window stands alone, whatever parent was passed.
      owner = nullptr;
      break;
  }
  // The saver object rides along as the creation parameter.
  HWND window = CreateWindowExA(exStyle, kSaverWindowClass, title, style, r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, instance_,
                                g_procedure);
  // Zero when the window could not be created.
  return Handle(window);
}

bool Win32SaverOs::GetClientRect(os::WindowHandle window, os::Rect* out) {
  RECT r;
  if (!::GetClientRect(Hwnd(window), &r)) return false;
  *out = Ours(r);
  return true;
}

void Win32SaverOs::ScreenToClient(os::WindowHandle window, int32_t* x, int32_t* y) {
  // Converts in place; points left of or above the client area come out negative.
  POINT p = {*x, *y};
  ::ScreenToClient(Hwnd(window), &p);
  *x = p.x;
  *y = p.y;
}

void Win32SaverOs::SetWindowPosTopmost(os::WindowHandle window, const os::Rect& screenRect) {
  // Windows wants a size, not edges: (1280, 0)-(2304, 768) is placed at x = 1280 with 1024 x 768.
  // The window comes to the top without taking the activation.
  SetWindowPos(Hwnd(window), HWND_TOPMOST, screenRect.left, screenRect.top,
               screenRect.right - screenRect.left, screenRect.bottom - screenRect.top,
               SWP_NOACTIVATE);
}

void Win32SaverOs::ShowWindowRestoreMaximize(os::WindowHandle window) {
  // Restoring first brings a minimised or maximised window back to its normal state, from which
  // the second call maximises it.
  ShowWindow(Hwnd(window), SW_RESTORE);
  ShowWindow(Hwnd(window), SW_MAXIMIZE);
}

void Win32SaverOs::InvalidateRect(os::WindowHandle window, const os::Rect* rect) {
  RECT r;
  // A null rectangle marks the whole client area. Either way the background is not erased before
  // the repaint.
  if (rect) r = Native(*rect);
  ::InvalidateRect(Hwnd(window), rect ? &r : nullptr, FALSE);
}

void Win32SaverOs::UpdateWindow(os::WindowHandle window) { ::UpdateWindow(Hwnd(window)); }

// Without a callback the ticks arrive as WM_TIMER with the id in wParam. Setting an id already in
// use on the window replaces that timer.
void Win32SaverOs::SetTimer(os::WindowHandle window, uint32_t id, uint32_t milliseconds) {
  ::SetTimer(Hwnd(window), id, milliseconds, nullptr);
}

// A WM_TIMER already in the queue can still arrive after this.
void Win32SaverOs::KillTimer(os::WindowHandle window, uint32_t id) {
  ::KillTimer(Hwnd(window), id);
}

// Lasts only until something sets a cursor again, so WM_SETCURSOR has to be answered with this
// call each time.
void Win32SaverOs::HideCursor() { SetCursor(nullptr); }

intptr_t Win32SaverOs::DefaultHandling(os::WindowHandle window, uint32_t message,
                                       uintptr_t wParam, intptr_t lParam) {
  return DefWindowProcA(Hwnd(window), message, wParam, lParam);
}

os::PaintContext* Win32SaverOs::BeginPaint(os::WindowHandle window) {
  // The caller must hand the object back to EndPaint; until then the window's device context stays
  // taken.
  return new WindowPaint(Hwnd(window));
}

void Win32SaverOs::EndPaint(os::WindowHandle, os::PaintContext* context) {
  // Only contexts of BeginPaint come back here; deleting one ends its paint.
  delete dynamic_cast<WindowPaint*>(context);
}

// Messages.

void Win32SaverOs::PostMessage(os::WindowHandle window, uint32_t message) {
  // Queues the message and returns before it is handled.
  PostMessageA(Hwnd(window), message, 0, 0);
}

void Win32SaverOs::PostQuitMessage() { ::PostQuitMessage(0); }

bool Win32SaverOs::PeekAndDispatch(bool* quit) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  // The flag is only ever raised, so the caller must start it at false. WM_QUIT itself still
  // counts as a message and returns true.
  if (msg.message == WM_QUIT) *quit = true;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

// Waits until a message comes. A window handle limits it to that window and its children, though
// WM_QUIT still gets through; zero takes every message of the thread.
bool Win32SaverOs::GetAndDispatch(os::WindowHandle window) {
  MSG msg;
  // -1 is a failure (the window is gone): nothing more will come, end as on
  // WM_QUIT rather than spinning on it.
  if (GetMessageA(&msg, Hwnd(window), 0, 0) <= 0) return false;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

void Win32SaverOs::Sleep(uint32_t milliseconds) { ::Sleep(milliseconds); }

// Passwords.

bool Win32SaverOs::LoadPasswordVerifier() {
  // Drops an earlier load first, so repeated calls do not pile up library references.
  FreePasswordVerifier();
  passwordLibrary_ = LoadLibraryA("PASSWORD.CPL");
  if (!passwordLibrary_) return false;
  verifyPassword_ = reinterpret_cast<BOOL(WINAPI*)(HWND)>(
      reinterpret_cast<void*>(GetProcAddress(passwordLibrary_, "VerifyScreenSavePwd")));
  // A library without the function is of no use and is released at once, so both members are set
  // or both are null.
  if (!verifyPassword_) {
    FreePasswordVerifier();
    return false;
  }
  return true;
}

bool Win32SaverOs::VerifyPassword(os::WindowHandle window) {
  // Without a verifier there is nothing to refuse.
  return !verifyPassword_ || verifyPassword_(Hwnd(window)) != FALSE;
}

void Win32SaverOs::FreePasswordVerifier() {
  // The function pointer leads into the library and must not outlive it. Clearing both makes a
  // repeated call, such as the destructor's, harmless.
  if (passwordLibrary_) FreeLibrary(passwordLibrary_);
  passwordLibrary_ = nullptr;
  verifyPassword_ = nullptr;
}

void Win32SaverOs::ChangePassword(const char* provider, os::WindowHandle parent) {
  HMODULE mpr = LoadLibraryA("MPR.DLL");
  // A missing library or function ends the request silently, and the result of the change is not
  // reported.
  if (!mpr) return;
  using ChangeFn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);
  auto change = reinterpret_cast<ChangeFn>(
      reinterpret_cast<void*>(GetProcAddress(mpr, "PwdChangePasswordA")));
  if (change) change(provider, Hwnd(parent), 0, 0);
  // Released only after the call has returned, since its code lives in the library.
  FreeLibrary(mpr);
}

gfx::Graphics* Win32SaverOs::Direct3DCreate8(uint32_t sdkVersion) {
  std::unique_ptr<Direct3D8> runtime(Direct3D8::Create(sdkVersion));
  // Null when the runtime cannot be created. Otherwise the new object takes over the runtime and
  // passes to the caller.
  if (!runtime) return nullptr;
  return new D3D8Graphics(std::move(runtime));
}

}  // namespace win32
