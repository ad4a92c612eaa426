#include "platform/win32/test_saver.h"

#include <memory>

#include "gfx/current.h"
#include "platform/win32/d3d8_device.h"
#include "platform/win32/win32_clock.h"

namespace win32 {

const char kSaverWindowClass[] = "D3DSaverWndClass";
const char kWindowTitle[] = "Marevia 3D Screensaver";

namespace {

constexpr DWORD kTestStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr UINT kIconId = 101;

// The one running saver, for the window procedure (single thread).
struct Saver {
  FrameContent* content = nullptr;
  uint32_t closeAfterFrames = 0;
  uint32_t frames = 0;
  bool closeSent = false;
  HWND window = nullptr;
  std::unique_ptr<Direct3D8> d3d;
  WindowedChoice choice;
  gfx::PresentParameters params;
  gfx::Device* device = nullptr;
  bool contentBuilt = false;
};
Saver* g_saver = nullptr;
uint32_t g_lastFrames = 0;

void StopRendering(Saver& s) {
  if (s.contentBuilt) {
    s.content->Lose();
    s.contentBuilt = false;
  }
  gfx::SetCurrentDevice(nullptr);
  gfx::SafeRelease(s.device);
  s.d3d.reset();
}

void EndSaver(Saver& s) {
  StopRendering(s);
  PostQuitMessage(0);
}

LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Saver* s = g_saver;
  try {
    switch (message) {
      case WM_DESTROY:
        if (s) EndSaver(*s);
        break;
      case WM_PAINT: {
        // Without a device (or before its first frame) the window is black.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        if (!s || !s->device)
          FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // The device draws the whole area.
        if (s && s->device && window == s->window) return 1;
        break;
      case WM_TIMER:
        KillTimer(window, 1);
        break;
      case WM_USER:
        SetTimer(window, 1, 500, nullptr);
        break;
      default:
        break;
    }
  } catch (...) {
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RenderFrame(Saver& s) {
  const float appTime = SaverTimer(TimerCommand::AppTime);
  SaverTimer(TimerCommand::Elapsed);
  if (!s.device) return;
  gfx::SetCurrentDevice(s.device);
  const HRESULT cooperative = s.device->TestCooperativeLevel();
  if (cooperative == D3DERR_DEVICELOST) return;
  if (cooperative == D3DERR_DEVICENOTRESET) {
    if (s.contentBuilt) {
      s.content->Lose();
      s.contentBuilt = false;
    }
    if (SUCCEEDED(s.device->Reset(&s.params)))
      s.contentBuilt = SUCCEEDED(s.content->Build(*s.device));
  }
  if (SUCCEEDED(s.device->BeginScene())) {
    s.content->Draw(*s.device, appTime);
    s.device->EndScene();
  }
  s.device->Present();
  ++s.frames;
  if (s.closeAfterFrames && s.frames >= s.closeAfterFrames && !s.closeSent) {
    s.closeSent = true;
    PostMessageA(s.window, WM_CLOSE, 0, 0);
  }
}

}  // namespace

void RegisterSaverClass(HINSTANCE instance, WNDPROC procedure) {
  WNDCLASSA wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconId));
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = kSaverWindowClass;
  RegisterClassA(&wc);
}

HWND CreateTestWindow(HINSTANCE instance, void* creationParameter) {
  RECT rc = {50, 50, 650, 450};
  AdjustWindowRect(&rc, kTestStyle, FALSE);
  return CreateWindowExA(0, kSaverWindowClass, kWindowTitle, kTestStyle, rc.left, rc.top,
                         rc.right - rc.left, rc.bottom - rc.top, nullptr, nullptr, instance,
                         creationParameter);
}

int RunTestMode(HINSTANCE instance, FrameContent& content, uint32_t closeAfterFrames) {
  Saver saver;
  saver.content = &content;
  saver.closeAfterFrames = closeAfterFrames;
  g_saver = &saver;

  RegisterSaverClass(instance, SaverProc);
  saver.window = CreateTestWindow(instance, &saver);
  if (!saver.window) {
    g_saver = nullptr;
    return 1;
  }

  SaverTimer(TimerCommand::Start);
  int result = 0;
  saver.d3d.reset(Direct3D8::Create());
  if (!saver.d3d) {
    result = 2;
  } else if (FAILED(ChooseWindowedDevice(saver.d3d->Get(), D3DADAPTER_DEFAULT, &saver.choice))) {
    result = 3;
  } else {
    saver.params = WindowedPresentParameters(saver.choice, saver.window, 0, 0, 0);
    if (FAILED(CreateDevice(saver.d3d->Get(), saver.window, saver.choice, &saver.params,
                            &saver.device))) {
      result = 4;
    } else {
      gfx::SetCurrentDevice(saver.device);
      saver.contentBuilt = SUCCEEDED(content.Build(*saver.device));
    }
  }
  if (result != 0) {
    // Until the error box exists, a failed start closes the window.
    DestroyWindow(saver.window);
  }

  MSG msg = {};
  while (msg.message != WM_QUIT) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      continue;
    }
    Sleep(10);
    RenderFrame(saver);
  }
  StopRendering(saver);
  g_lastFrames = saver.frames;
  g_saver = nullptr;
  return result;
}

uint32_t PresentedFrames() { return g_lastFrames; }

}  // namespace win32
