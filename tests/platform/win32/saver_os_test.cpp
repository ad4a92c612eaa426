// The Win32 SaverOs: MonitorApi's fallbacks, the three kinds of saver
// window and their procedure, GDI painting, the message queue, strings.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/win32/gdi_paint_context.h"
#include "platform/win32/monitor_api.h"
#include "platform/win32/saver_window_class.h"
#include "platform/win32/win32_saver_os.h"
#include "resources/strings.h"

namespace {

// Lookups that lose one function, or the whole module; each records what
// it was asked for.
std::vector<std::string> g_asked;
const char* g_missing = nullptr;

void* LookupWithout(const char* module, const char* function) {
  g_asked.push_back(std::string(module) + "!" + function);
  if (g_missing && (std::strcmp(g_missing, function) == 0 || std::strcmp(g_missing, module) == 0))
    return nullptr;
  return win32::MonitorApi::SystemLookup(module, function);
}

class MonitorFallbacks : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    g_asked.clear();
    g_missing = GetParam();
  }
  win32::MonitorApi api_{&LookupWithout};
};

TEST_P(MonitorFallbacks, OneMissingFunctionGivesTheSinglePrimaryMonitor) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_FALSE(api_.UsesSystem());
  // Resolved once, the seven names in their order, all from USER32.
  const std::vector<std::string> names = {
      "USER32!GetSystemMetrics",    "USER32!MonitorFromWindow", "USER32!MonitorFromRect",
      "USER32!MonitorFromPoint",    "USER32!EnumDisplayMonitors", "USER32!GetMonitorInfoA",
      "USER32!EnumDisplayDevicesA"};
  EXPECT_EQ(g_asked, names);

  struct RectCase {
    RECT rect;
    DWORD flags;
    bool primary;
  };
  const RectCase rects[] = {
      {{10, 10, 20, 20}, MONITOR_DEFAULTTONULL, true},
      {{-100, -100, 1, 1}, MONITOR_DEFAULTTONULL, true},
      {{-100, 0, 0, 50}, MONITOR_DEFAULTTONULL, false},  // wholly left
      {{0, -50, 50, 0}, MONITOR_DEFAULTTONULL, false},   // wholly above
      {{cx, 0, cx + 10, 10}, MONITOR_DEFAULTTONULL, false},
      {{0, cy, 10, cy + 10}, MONITOR_DEFAULTTONULL, false},
      {{-100, 0, 0, 50}, MONITOR_DEFAULTTOPRIMARY, true},
      {{cx, cy, cx + 5, cy + 5}, MONITOR_DEFAULTTONEAREST, true},
  };
  for (const RectCase& c : rects)
    EXPECT_EQ(api_.MonitorFromRect(&c.rect, c.flags),
              c.primary ? win32::kPrimaryMonitor : nullptr)
        << c.rect.left << "," << c.rect.top << "," << c.rect.right << "," << c.rect.bottom
        << " flags " << c.flags;

  // A window's rectangle decides; a minimised one counts where it would be restored.
  HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, -300, -300, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(api_.MonitorFromWindow(window, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(api_.MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), win32::kPrimaryMonitor);
  SetWindowPos(window, nullptr, 20, 20, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(api_.MonitorFromWindow(window, MONITOR_DEFAULTTONULL), win32::kPrimaryMonitor);
  DestroyWindow(window);
  EXPECT_EQ(api_.MonitorFromWindow(window, MONITOR_DEFAULTTONULL), nullptr) << "gone";

  // Monitor information: the primary only, with the size field deciding how much.
  MONITORINFOEXA info = {};
  info.cbSize = 39;
  EXPECT_FALSE(api_.GetMonitorInfo(win32::kPrimaryMonitor, &info));
  info.cbSize = sizeof(MONITORINFO);
  std::strcpy(info.szDevice, "untouched");
  ASSERT_TRUE(api_.GetMonitorInfo(win32::kPrimaryMonitor, &info));
  EXPECT_EQ(info.rcMonitor.left, 0);
  EXPECT_EQ(info.rcMonitor.right, cx);
  EXPECT_EQ(info.rcMonitor.bottom, cy);
  RECT work;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_TRUE(EqualRect(&info.rcWork, &work));
  EXPECT_EQ(info.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  EXPECT_STREQ(info.szDevice, "untouched");
  info.cbSize = sizeof(MONITORINFOEXA);
  ASSERT_TRUE(api_.GetMonitorInfo(win32::kPrimaryMonitor, &info));
  EXPECT_STREQ(info.szDevice, "DISPLAY");
  EXPECT_FALSE(api_.GetMonitorInfo(reinterpret_cast<HMONITOR>(uintptr_t(0x12340043)), &info));

  // Display devices: index 0 of no device, with a whole DISPLAY_DEVICEA.
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof(device);
  ASSERT_TRUE(api_.EnumDisplayDevices(nullptr, 0, &device, 0));
  EXPECT_STREQ(device.DeviceName, "DISPLAY");
  EXPECT_STREQ(device.DeviceString, "DISPLAY");
  EXPECT_EQ(device.StateFlags,
            DWORD(DISPLAY_DEVICE_ATTACHED_TO_DESKTOP | DISPLAY_DEVICE_PRIMARY_DEVICE));
  EXPECT_FALSE(api_.EnumDisplayDevices(nullptr, 1, &device, 0));
  EXPECT_FALSE(api_.EnumDisplayDevices("DISPLAY", 0, &device, 0));
  device.cb = sizeof(device) - 1;
  EXPECT_FALSE(api_.EnumDisplayDevices(nullptr, 0, &device, 0));
  EXPECT_EQ(g_asked.size(), names.size()) << "resolution runs once";
}

INSTANTIATE_TEST_SUITE_P(Missing, MonitorFallbacks,
                         ::testing::Values("USER32", "GetSystemMetrics", "MonitorFromPoint",
                                           "EnumDisplayDevicesA"));

TEST(MonitorApi, WithEveryFunctionItForwardsToTheSystem) {
  win32::MonitorApi api;
  ASSERT_TRUE(api.UsesSystem());
  RECT rect = {10, 10, 20, 20};
  EXPECT_EQ(api.MonitorFromRect(&rect, MONITOR_DEFAULTTONULL),
            MonitorFromRect(&rect, MONITOR_DEFAULTTONULL));
  EXPECT_NE(api.MonitorFromRect(&rect, MONITOR_DEFAULTTONULL), win32::kPrimaryMonitor);
  DISPLAY_DEVICEA mine = {}, system = {};
  mine.cb = system.cb = sizeof(DISPLAY_DEVICEA);
  ASSERT_EQ(api.EnumDisplayDevices(nullptr, 0, &mine, 0),
            EnumDisplayDevicesA(nullptr, 0, &system, 0));
  EXPECT_STREQ(mine.DeviceName, system.DeviceName);
}

// The seam over the system: the primary display is found the way the shell
// looks for it, and its rectangle comes back from the monitor it lies on.
TEST(Win32SaverOsMonitors, TheDesktopDeviceLeadsToItsMonitor) {
  win32::Win32SaverOs os(GetModuleHandleA(nullptr));
  os::DisplayDevice device;
  bool foundPrimary = false;
  for (uint32_t i = 0; i < 16 && os.GetDisplayDevice(i, &device); ++i) {
    if (!(device.StateFlags & os::DisplayDeviceFlags::PRIMARY_DEVICE)) continue;
    foundPrimary = true;
    const os::DisplaySettings& settings = device.current;
    EXPECT_EQ(settings.PelsWidth, uint32_t(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(settings.PelsHeight, uint32_t(GetSystemMetrics(SM_CYSCREEN)));
    const os::Rect screen{0, 0, int32_t(settings.PelsWidth), int32_t(settings.PelsHeight)};
    os::MonitorHandle monitor = os.MonitorFromRect(screen, os::MonitorFlags::DEFAULTTONULL);
    ASSERT_NE(monitor, 0u);
    os::MonitorInfo info;
    ASSERT_TRUE(os.GetMonitorInfo(monitor, &info));
    EXPECT_EQ(std::memcmp(&info.rcMonitor, &screen, sizeof(screen)), 0);
  }
  EXPECT_TRUE(foundPrimary);
}

// A window procedure that records what reaches it.
class Recorder : public os::WindowProcedure {
 public:
  struct Message {
    os::WindowHandle window;
    uint32_t message;
  };
  explicit Recorder(win32::Win32SaverOs* os) : os_(os) {}
  intptr_t HandleMessage(os::WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override {
    if (message == os::WM::USER || message == os::WM::TIMER || message == os::WM::USER + 1)
      seen.push_back({window, message});
    if (message == os::WM::USER + 1) throw std::runtime_error("from a hook");
    if (message == os::WM::USER + 2) return 0x1234;
    return os_->DefaultHandling(window, message, wParam, lParam);
  }
  std::vector<Message> seen;

 private:
  win32::Win32SaverOs* os_;
};

class SaverWindows : public ::testing::Test {
 protected:
  void SetUp() override { os_.RegisterSaverClass(&recorder_); }
  void TearDown() override {
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    bool quit = false;
    while (os_.PeekAndDispatch(&quit)) {
    }
    os_.RegisterSaverClass(nullptr);  // the recorder goes now
  }
  HWND Made(os::WindowHandle w) {
    made_.push_back(reinterpret_cast<HWND>(w));
    return made_.back();
  }
  static RECT Client(HWND w) {
    RECT r = {};
    GetClientRect(w, &r);
    return r;
  }
  static POINT ClientOrigin(HWND w) {
    POINT p = {0, 0};
    ClientToScreen(w, &p);
    return p;
  }

  win32::Win32SaverOs os_{GetModuleHandleA(nullptr)};
  Recorder recorder_{&os_};
  std::vector<HWND> made_;
};

TEST_F(SaverWindows, ClassOfTheSaver) {
  WNDCLASSA wc = {};
  ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), win32::kSaverWindowClass, &wc));
  EXPECT_EQ(wc.style, UINT(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(wc.cbClsExtra, 0);
  EXPECT_EQ(wc.cbWndExtra, 0);
  EXPECT_NE(wc.hIcon, nullptr) << "icon 101";
  EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW)));
  EXPECT_EQ(HGDIOBJ(wc.hbrBackground), GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(wc.lpszMenuName, nullptr);
}

TEST_F(SaverWindows, ThreeKindsOfWindow) {
  // The control panel's preview frame stands in as a captioned window.
  HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW, 100, 100, 180, 140,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  made_.push_back(frame);
  HWND preview = Made(os_.CreateSaverWindow(os::WindowKind::Preview, {0, 0, 0, 0},
                                            reinterpret_cast<os::WindowHandle>(frame), "Titolo"));
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(GetParent(preview), frame);
  EXPECT_EQ(GetWindowLongA(preview, GWL_STYLE) & (WS_CHILD | WS_VISIBLE | WS_POPUP | WS_CAPTION),
            LONG(WS_CHILD | WS_VISIBLE));
  RECT pc = Client(preview), fc = Client(frame);
  EXPECT_TRUE(EqualRect(&pc, &fc)) << pc.right << "x" << pc.bottom;
  POINT po = ClientOrigin(preview), fo = ClientOrigin(frame);
  EXPECT_EQ(po.x, fo.x);
  EXPECT_EQ(po.y, fo.y);
  char title[32] = {};
  GetWindowTextA(preview, title, sizeof(title));
  EXPECT_STREQ(title, "Titolo");
  // Without a parent to cover there is no preview.
  EXPECT_EQ(os_.CreateSaverWindow(os::WindowKind::Preview, {0, 0, 0, 0}, 0, "x"), 0u);

  // Full screen: top-most popups exactly over their rectangles, the later
  // ones owned by the first.
  HWND first = Made(os_.CreateSaverWindow(os::WindowKind::Full, {0, 0, 320, 200}, 0, "a"));
  HWND second = Made(os_.CreateSaverWindow(os::WindowKind::Full, {320, 0, 640, 240},
                                           reinterpret_cast<os::WindowHandle>(first), "b"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (HWND w : {first, second}) {
    EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & (WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_CHILD),
              LONG(WS_POPUP | WS_VISIBLE));
    EXPECT_TRUE(GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
  EXPECT_EQ(GetWindow(first, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindow(second, GW_OWNER), first);
  RECT wr;
  GetWindowRect(second, &wr);
  const RECT expected = {320, 0, 640, 240};
  EXPECT_TRUE(EqualRect(&wr, &expected));

  // The test window: a 600 x 400 client area at (50, 50), caption, system
  // menu and minimise box, no owner.
  HWND test = Made(os_.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0, "t"));
  ASSERT_NE(test, nullptr);
  RECT tc = Client(test);
  EXPECT_EQ(tc.right, 600);
  EXPECT_EQ(tc.bottom, 400);
  POINT to = ClientOrigin(test);
  EXPECT_EQ(to.x, 50);
  EXPECT_EQ(to.y, 50);
  const LONG style = GetWindowLongA(test, GWL_STYLE);
  for (LONG bit : {LONG(WS_CAPTION), LONG(WS_SYSMENU), LONG(WS_MINIMIZEBOX), LONG(WS_VISIBLE)})
    EXPECT_EQ(style & bit, bit);
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_EQ(GetWindow(test, GW_OWNER), nullptr);

  // The seam's own geometry calls on it.
  os::Rect client;
  ASSERT_TRUE(os_.GetClientRect(reinterpret_cast<os::WindowHandle>(test), &client));
  EXPECT_EQ(client.right, 600);
  int32_t x = 60, y = 70;
  os_.ScreenToClient(reinterpret_cast<os::WindowHandle>(test), &x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
}

TEST_F(SaverWindows, MessagesReachTheProcedureAndExceptionsStayInside) {
  HWND window = Made(os_.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0, "m"));
  ASSERT_NE(window, nullptr);
  const auto handle = reinterpret_cast<os::WindowHandle>(window);
  // A posted message waits for the loop; the loop hands it over.
  bool quit = false;
  while (os_.PeekAndDispatch(&quit)) {
  }
  recorder_.seen.clear();
  os_.PostMessage(handle, os::WM::USER);
  ASSERT_EQ(recorder_.seen.size(), 0u);
  while (os_.PeekAndDispatch(&quit)) {
  }
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].window, handle);
  EXPECT_FALSE(quit);

  // What the procedure returns is the window's answer; a throw is answered 1.
  EXPECT_EQ(SendMessageA(window, WM_USER + 2, 0, 0), 0x1234);
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), 1);

  // GetMessage for that window alone, then the quit message.
  os_.PostMessage(handle, os::WM::USER);
  EXPECT_TRUE(os_.GetAndDispatch(handle));
  EXPECT_EQ(recorder_.seen.back().message, os::WM::USER);
  os_.PostQuitMessage();
  EXPECT_TRUE(os_.PeekAndDispatch(&quit));
  EXPECT_TRUE(quit);

  // The timer ticks through the loop until it is killed.
  recorder_.seen.clear();
  os_.SetTimer(handle, 1, 20);
  for (int i = 0; i < 500 && recorder_.seen.empty(); ++i) {
    if (!os_.PeekAndDispatch(&quit)) os_.Sleep(5);
  }
  ASSERT_FALSE(recorder_.seen.empty()) << "no WM_TIMER within 2.5 s";
  EXPECT_EQ(recorder_.seen[0].message, os::WM::TIMER);
  os_.KillTimer(handle, 1);
}

TEST_F(SaverWindows, WaitingOnADestroyedWindowEnds) {
  HWND window = Made(os_.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0, "d"));
  ASSERT_NE(window, nullptr);
  DestroyWindow(window);
  EXPECT_FALSE(os_.GetAndDispatch(reinterpret_cast<os::WindowHandle>(window)));
}

// GDI painting on a bitmap, read back pixel by pixel.
class GdiPainting : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 120;
  void SetUp() override {
    screen_ = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen_);
    bitmap_ = CreateCompatibleBitmap(screen_, kW, kH);
    old_ = SelectObject(dc_, bitmap_);
    RECT all = {0, 0, kW, kH};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    ReleaseDC(nullptr, screen_);
  }
  COLORREF At(int x, int y) { return GetPixel(dc_, x, y); }

  HDC screen_ = nullptr, dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_F(GdiPainting, ErrorBoxPartsLandWhereTheyShould) {
  win32::GdiPaintContext context(dc_);
  const COLORREF window = GetNearestColor(dc_, GetSysColor(COLOR_WINDOW));
  const os::Rect box{20, 10, 180, 110};
  context.FillWindowColour(box);
  context.FrameBlack(box);
  EXPECT_EQ(At(20, 10), RGB(0, 0, 0));    // frame, corner
  EXPECT_EQ(At(179, 60), RGB(0, 0, 0));   // frame, right edge (exclusive right)
  EXPECT_EQ(At(100, 109), RGB(0, 0, 0));  // frame, bottom edge
  EXPECT_EQ(At(21, 11), window);
  EXPECT_EQ(At(100, 60), window);
  EXPECT_EQ(At(180, 60), RGB(255, 255, 255)) << "outside the box";

  // Measuring wraps at words and changes nothing on the bitmap.
  const char* text = "Direct3D 8.0 forse non e stato inizializzato.";
  os::Rect wide{0, 0, 1000, 0}, narrow{0, 0, 60, 0};
  const int oneLine = context.DrawText(text, &wide, true);
  const int wrapped = context.DrawText(text, &narrow, true);
  EXPECT_GT(oneLine, 0);
  EXPECT_GE(wrapped, 3 * oneLine) << "several lines in 60 pixels";
  EXPECT_EQ(wide.bottom, oneLine);
  EXPECT_EQ(At(100, 60), window);

  // Drawing puts text pixels inside the box, centred.
  os::Rect inside{21, 11, 179, 109};
  context.DrawText("MMMM", &inside, false);
  int dark = 0, darkLeft = 0;
  for (int y = 11; y < 109; ++y)
    for (int x = 21; x < 179; ++x)
      if (At(x, y) != window) {
        ++dark;
        if (x < 60) ++darkLeft;
      }
  EXPECT_GT(dark, 0);
  EXPECT_EQ(darkLeft, 0) << "centred, not left-aligned";

  // The box is cut out of what is filled black afterwards.
  context.ExcludeClipRect(box);
  context.FillBlack({0, 0, kW, kH});
  EXPECT_EQ(At(5, 5), RGB(0, 0, 0));
  EXPECT_EQ(At(190, 115), RGB(0, 0, 0));
  EXPECT_EQ(At(25, 100), window);
}

// The resources every saver program carries, and the seam's string lookup.
TEST(SaverStrings, TheItalianTextsInTheAnsiCodePage) {
  win32::Win32SaverOs os(GetModuleHandleA(nullptr));
  EXPECT_EQ(os.LoadString(1000), "Marevia 3D Screensaver");
  EXPECT_EQ(os.LoadString(2101),
            "Direct3D 8.0 forse non e stato inizializzato. Installa l\x92ultima versione di "
            "DirectX.");
  wchar_t wide[128] = {};
  LoadStringW(GetModuleHandleA(nullptr), 2101, wide, 128);
  EXPECT_NE(std::wcschr(wide, L'\x2019'), nullptr) << "a typographic apostrophe";
  EXPECT_EQ(os.LoadString(2112), "Preview non disponibile");
  EXPECT_EQ(os.LoadString(2107).size(), 140u);
  EXPECT_EQ(os.LoadString(2113), "");
  EXPECT_EQ(os.LoadString(999), "");
}

// The resource script and the portable table (the Linux build's) hold the
// same texts: compared as UTF-16, what the resource stores.
TEST(SaverStrings, ResourceScriptMatchesThePortableTable) {
  int count = 0;
  const resources::StringEntry* table = resources::StringTable(&count);
  ASSERT_EQ(count, 14);
  for (int i = 0; i < count; ++i) {
    wchar_t expected[512] = {}, stored[512] = {};
    ASSERT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, table[i].text, -1, expected, 512),
              0);
    LoadStringW(GetModuleHandleA(nullptr), table[i].id, stored, 512);
    EXPECT_EQ(std::wcscmp(stored, expected), 0) << table[i].id;
  }
}

TEST(SaverProcess, VersionAndPasswordLibrariesOfThisSystem) {
  win32::Win32SaverOs os(GetModuleHandleA(nullptr));
  // Looked for on every Windows; only the 95/98 family's saver verifies.
  os::SaverPasswords* passwords = os.Passwords();
  ASSERT_NE(passwords, nullptr);
  EXPECT_FALSE(passwords->IsWin9x()) << "Wine reports an NT platform";
  EXPECT_FALSE(passwords->LoadPasswordVerifier()) << "no PASSWORD.CPL here";
  EXPECT_TRUE(passwords->VerifyPassword(0));
  passwords->FreePasswordVerifier();
  passwords->ChangePassword("SCRSAVE", 0);  // whatever MPR.DLL offers, nothing is reported
}

}  // namespace
