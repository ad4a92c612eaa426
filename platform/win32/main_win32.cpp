// Windows entry point of "Marevia 3D.scr": the Win32 seams handed to the
// application object, which runs the mode the command line selects.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/vivev_screensaver.h"
#include "assets/embedded_source.h"
#include "assets/picture_prefetch.h"
#include "platform/common/program_assets.h"
#include "platform/win32/dsound_sound.h"
#include "platform/win32/win32_dialog.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_clock.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_saver_os.h"
#include "scene/scene.h"
#include "shell/command_line.h"

namespace {

// Test-only, never part of the saver's command line: end after this many
// presented frames (MAREVIA_TEST_FRAMES), report the time from the
// process's creation and from WinMain to the first presented frame on the
// standard error (MAREVIA_REPORT_FIRST_FRAME=1), and the input the saver's
// windows have handled (MAREVIA_REPORT_INPUT=1).
uint32_t EnvironmentNumber(const char* name) {
  char text[32] = {};
  DWORD n = GetEnvironmentVariableA(name, text, sizeof(text));
  if (n == 0 || n >= sizeof(text)) return 0;
  char* end = nullptr;
  unsigned long value = std::strtoul(text, &end, 10);
  return (end && *end == '\0' && value <= 0xFFFFFFFFul) ? uint32_t(value) : 0;
}

uint64_t Ticks(const FILETIME& t) { return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

void WriteError(const char* line) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (err && err != INVALID_HANDLE_VALUE)
    WriteFile(err, line, DWORD(std::strlen(line)), &written, nullptr);
}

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
  WriteError(line);
}

// One line per input message, after the saver has handled it: what it was,
// the distinct positions counted so far and whether the saver is ending, so
// that a test can wait for each event to have been seen.
void ReportInput(void* context, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto& saver = *static_cast<const shell::CD3DScreensaver*>(context);
  char what[64];
  switch (message) {
    case WM_MOUSEMOVE:
      std::snprintf(what, sizeof(what), "mouse %d,%d", int(int16_t(LOWORD(lParam))),
                    int(int16_t(HIWORD(lParam))));
      break;
    case WM_KEYDOWN: std::snprintf(what, sizeof(what), "key 0x%02x", unsigned(wParam)); break;
    case WM_SYSKEYDOWN:
      std::snprintf(what, sizeof(what), "system key 0x%02x", unsigned(wParam));
      break;
    case WM_SYSCOMMAND:
      std::snprintf(what, sizeof(what), "system command 0x%04x", unsigned(wParam & 0xFFF0));
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: std::snprintf(what, sizeof(what), "button"); break;
    case WM_ACTIVATEAPP:
      std::snprintf(what, sizeof(what), "activation %s", wParam ? "gained" : "lost");
      break;
    default: return;
  }
  char line[160];
  std::snprintf(line, sizeof(line), "Marevia 3D: input %s, positions %u, %s\n", what,
                unsigned(saver.MouseMoveCount()), saver.Ended() ? "ending" : "running");
  WriteError(line);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  assets::InstallEmbeddedAssetSource(&platform::ProgramAssets());
  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  win32::InstallWin32Clock();

  // The drawing modes decode the scene's pictures while the windows and the
  // device open; they are freed once the first frame is shown.
  std::unique_ptr<assets::PicturePrefetch> prefetch;
  const shell::RunRequest run = shell::ParseCommandLine(GetCommandLineA());
  if (shell::IsDrawingMode(run.mode)) prefetch = scene::PrefetchScenePictures();

  win32::Win32SaverOs os(instance);
  win32::Win32Registry registry;
  win32::DirectSoundSystem sound;
  win32::Win32DialogHost dialogs(reinterpret_cast<uintptr_t>(instance));
  shell::Platform platform{&os, &registry, &sound, reinterpret_cast<uintptr_t>(instance), &dialogs,
                           run};
  int result = 0;
  {
    app::CVivevScreensaver saver(platform);

    saver.endAfterFrames = EnvironmentNumber("MAREVIA_TEST_FRAMES");
    const bool report = EnvironmentNumber("MAREVIA_REPORT_FIRST_FRAME") == 1;
    if (EnvironmentNumber("MAREVIA_REPORT_INPUT") == 1)
      os.SetMessageObserver(&ReportInput, static_cast<shell::CD3DScreensaver*>(&saver));
    saver.onFramePresented = [start, report, &prefetch](uint32_t frames) {
      if (frames != 1) return;
      if (report) ReportFirstFrame(start);
      prefetch.reset();
    };

    HRESULT hr = saver.Startup();
    if (FAILED(hr))
      saver.ShowErrorBox(hr);
    else
      result = saver.Execute();
    // The saver's windows stay until the process ends; the object goes now.
    os.DetachWindowProcedure();
  }
  return result;
}
