// Windows entry point of "Marevia 3D.scr": the Win32 seams handed to the
// application object, which runs the mode the command line selects.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/vivev_screensaver.h"
#include "platform/win32/registry_stub.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_saver_os.h"

#include <commctrl.h>

namespace {

// Test-only, never part of the saver's command line: end after this many
// presented frames (MAREVIA_TEST_FRAMES), and report the time from the
// process's creation and from WinMain to the first presented frame on the
// standard error (MAREVIA_REPORT_FIRST_FRAME=1).
uint32_t EnvironmentNumber(const char* name) {
  char text[32] = {};
  DWORD n = GetEnvironmentVariableA(name, text, sizeof(text));
  if (n == 0 || n >= sizeof(text)) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  return (end && *end == '\0' && value <= 0xFFFFFFFFul) ? uint32_t(value) : 0;
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Milliseconds from the creation of this process, and from `since`, to now.
void ReportFirstFrame(const FILETIME& since) {
  FILETIME created, exited, kernel, user, now;
  GetSystemTimeAsFileTime(&now);
  double age = -1;
  if (GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
    age = double(Ticks(now) - Ticks(created)) / 1e4;  // 100 ns units
  char line[160];
  std::snprintf(line, sizeof(line),
                "Marevia 3D: first frame presented %.1f ms after WinMain (process age %.0f ms)\n",
                double(Ticks(now) - Ticks(since)) / 1e4, age);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (err && err != INVALID_HANDLE_VALUE)
    WriteFile(err, line, DWORD(std::strlen(line)), &written, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  win32::InstallWin32Clock();

  win32::Win32SaverOs os(instance);
  win32::RegistryStub registry;
  shell::Platform platform{&os, &registry, nullptr, reinterpret_cast<uintptr_t>(instance)};
  app::CVivevScreensaver saver(platform);
  // comctl32's ordinal 17, which the dialogs' trackbars need.
  InitCommonControls();

  saver.endAfterFrames = EnvironmentNumber("MAREVIA_TEST_FRAMES");
  if (EnvironmentNumber("MAREVIA_REPORT_FIRST_FRAME") == 1)
    saver.onFramePresented = [start](uint32_t frames) {
      if (frames == 1) ReportFirstFrame(start);
    };

  HRESULT hr = saver.Startup();
  if (FAILED(hr)) {
    saver.ShowErrorBox(hr);
    return 0;
  }
  return saver.Execute();
}
