// Windows entry point of "Marevia 3D.scr". Until the shell arrives only the
// Test mode (/t or -t) runs, drawing the scene; every other mode ends at once.
#include <cstdlib>

#include "platform/win32/background_content.h"
#include "platform/win32/test_saver.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_clock.h"
#include "shell/command_line.h"

#include <commctrl.h>

namespace {

// Test runs stop after this many frames; unset or 0 means never.
uint32_t TestFrameLimit() {
  char text[32] = {};
  DWORD n = GetEnvironmentVariableA("MAREVIA_TEST_FRAMES", text, sizeof(text));
  if (n == 0 || n >= sizeof(text)) return 0;
  return static_cast<uint32_t>(std::strtoul(text, nullptr, 10));
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  InitCommonControls();
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
  win32::InstallWin32Clock();
  intptr_t parent = 0;
  const shell::SaverMode mode = shell::ParseArguments(GetCommandLineA(), &parent);
  if (mode != shell::SaverMode::Test) return 0;
  win32::SceneContent content;
  return win32::RunTestMode(instance, content, TestFrameLimit());
}
