// A stand-in for the system around "Marevia 3D.scr" in the run-mode tests:
//   saver_host preview SCR     the display control panel's preview frame:
//                              starts "SCR /p <frame>", checks the child it
//                              creates, destroys the frame, waits for the end
//   saver_host preview-ends SCR  the same, but the saver must end by itself
//                              (MAREVIA_TEST_FRAMES: it presented its frames)
//   saver_host activate        shows a window of its own and makes it the
//                              foreground window (another application
//                              becoming active)
//   saver_host message TITLE   waits for the message box captioned TITLE,
//                              prints its text (as the program's ANSI bytes)
//                              and closes it
//   saver_host foreground TITLE  exit code 0 when the foreground window is
//                              captioned TITLE (the saver has been activated)
// Prints what it sees on stdout; exit code 0 when everything was as expected.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kFrameWidth = 152, kFrameHeight = 112;  // the monitor picture's size

// Handles this thread's messages for up to `ms`, or until done() holds.
template <typename Done>
bool PumpUntil(DWORD ms, Done done) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > ms) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

int Preview(const char* scr, bool endsByItself) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  wc.lpszClassName = "MareviaPreviewFrame";
  RegisterClassA(&wc);
  RECT r = {0, 0, kFrameWidth, kFrameHeight};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND frame = CreateWindowExA(0, wc.lpszClassName, "Preview frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               700, 40, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                               wc.hInstance, nullptr);
  if (!frame) return 10;

  std::string line = std::string("\"") + scr + "\" /p " +
                     std::to_string(reinterpret_cast<uintptr_t>(frame));
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    std::printf("cannot start %s\n", line.c_str());
    return 11;
  }
  auto running = [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT; };

  HWND child = nullptr;
  PumpUntil(60000, [&] {
    child = FindWindowExA(frame, nullptr, "D3DSaverWndClass", nullptr);
    return child != nullptr || !running();
  });
  int status = 0;
  if (!child) {
    std::printf("no saver child window\n");
    status = 12;
  } else if (endsByItself) {
    std::printf("child window made\n");
    if (!PumpUntil(60000, [&] { return !running(); })) status = 17;
    std::printf(status ? "still running after 60 s\n" : "the preview ended by itself\n");
  } else {
    // Past the start pause and into the frames, the preview keeps running.
    // (Looked at afterwards: CreateWindow links the child into the tree before it shows it.)
    PumpUntil(3000, [] { return false; });
    if (!running()) {
      std::printf("the preview ended by itself\n");
      status = 14;
    }
    RECT cr, fr;
    GetClientRect(child, &cr);
    GetClientRect(frame, &fr);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    DWORD owner = 0;
    GetWindowThreadProcessId(child, &owner);
    char title[64] = {};
    GetWindowTextA(child, title, sizeof(title));
    std::printf("child %dx%d of frame %dx%d, style child=%d visible=%d, other process=%d, "
                "title \"%s\"\n",
                int(cr.right), int(cr.bottom), int(fr.right), int(fr.bottom),
                (style & WS_CHILD) != 0, (style & WS_VISIBLE) != 0, owner == pi.dwProcessId,
                title);
    if (!EqualRect(&cr, &fr) || !(style & WS_CHILD) || !(style & WS_VISIBLE) ||
        owner != pi.dwProcessId)
      status = 13;
  }
  DestroyWindow(frame);
  std::printf("frame destroyed\n");
  if (!PumpUntil(30000, [&] { return !running(); })) {
    std::printf("still running 30 s after its parent went\n");
    TerminateProcess(pi.hProcess, 99);
    status = 15;
  } else {
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    std::printf("ended with %lu\n", static_cast<unsigned long>(code));
    if (code != 0 && status == 0) status = 16;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return status;
}

int Activate() {
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "Another application",
                                WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  if (!window) return 30;
  SetForegroundWindow(window);
  SetActiveWindow(window);
  PumpUntil(2000, [] { return false; });
  std::printf("foreground: %s\n", GetForegroundWindow() == window ? "this window" : "another");
  DestroyWindow(window);
  return 0;
}

int Message(const char* title) {
  HWND box = nullptr;
  PumpUntil(60000, [&] {
    box = FindWindowA("#32770", title);
    return box != nullptr;
  });
  if (!box) {
    std::printf("no message box \"%s\"\n", title);
    return 20;
  }
  // The box's text is its longest static control (0xFFFF on Windows).
  struct Longest {
    char text[1024];
  } longest = {};
  EnumChildWindows(
      box,
      [](HWND w, LPARAM p) -> BOOL {
        auto* l = reinterpret_cast<Longest*>(p);
        char name[16] = {}, text[1024] = {};
        GetClassNameA(w, name, sizeof(name));
        GetWindowTextA(w, text, sizeof(text));
        if (_stricmp(name, "Static") == 0 && std::strlen(text) > std::strlen(l->text))
          std::strcpy(l->text, text);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&longest));
  std::printf("%s\n", longest.text);
  std::fflush(stdout);
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  return longest.text[0] ? 0 : 21;
}

int Foreground(const char* title) {
  char text[256] = {};
  HWND window = GetForegroundWindow();
  if (window) GetWindowTextA(window, text, sizeof text);
  return window && std::strcmp(text, title) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "preview") == 0) return Preview(argv[2], false);
  if (argc == 3 && std::strcmp(argv[1], "preview-ends") == 0) return Preview(argv[2], true);
  if (argc == 3 && std::strcmp(argv[1], "message") == 0) return Message(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "activate") == 0) return Activate();
  if (argc == 3 && std::strcmp(argv[1], "foreground") == 0) return Foreground(argv[2]);
  std::fprintf(stderr, "usage: saver_host preview|preview-ends SCR | message TITLE | activate | foreground TITLE\n");
  return 2;
}
