// The sound probe on DirectSound; the cooperative level wants a window of
// the process, so the probe makes a message-only one (no display needed).
#include "platform/win32/win32_api.h"

#include "platform/win32/dsound_sound.h"
#include "tests/programs/sound/probe/sound_probe.h"

int main(int argc, char** argv) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "MareviaSoundProbe";
  RegisterClassA(&wc);
  HWND window = CreateWindowA(wc.lpszClassName, "sound probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              wc.hInstance, nullptr);
  win32::DirectSoundSystem system;
  int rc = sound_probe::Run(system, reinterpret_cast<gfx::WindowHandle>(window), argc, argv,
                            [](int ms) { Sleep(static_cast<DWORD>(ms)); });
  DestroyWindow(window);
  return rc;
}
