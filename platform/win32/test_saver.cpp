/*
 * Runs drawable content in an ordinary captioned window with a windowed Direct3D 8 device.
 * RunTestMode creates the window and the device, then hands a Saver to the shared frame loop,
 * which calls back into it for drawing, device loss and reset. The window procedure reaches the
 * same object through g_saver, so one run at a time is possible. Closing the window leads through
 * WM_DESTROY to EndSaver, which frees the device and posts the quit message.
 */
#include "platform/win32/test_saver.h"

#include <memory>

#include "gfx/current.h"
#include "platform/win32/d3d8_device.h"
#include "platform/win32/win32_event_pump.h"
#include "shell/frame_loop.h"
#include "shell/saver_timer.h"

namespace win32 {

namespace {

constexpr DWORD kTestStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// The one running saver, for the window procedure (single thread).
class Saver : public shell::FrameHooks {
 public:
  // Borrowed from RunTestMode's caller, which must keep it alive for the whole run.
  FrameContent* content = nullptr;
  uint32_t closeAfterFrames = 0;
  uint32_t frames = 0;
  bool closeSent = false;
  bool errorMode = false;
  HWND window = nullptr;
  std::unique_ptr<Direct3D8> d3d;
  WindowedChoice choice;
  shell::RenderUnit unit;

  void ActivateUnit(int) override { gfx::SetCurrentDevice(unit.device); }
  void DrawFrame() override {
    content->Draw(*unit.device, times.appTime);
    ++frames;
    // A limit of 0 means no limit. The close is posted, not sent, so more frames may be drawn
    // before it is handled; closeSent keeps it to a single message.
    if (closeAfterFrames && frames >= closeAfterFrames && !closeSent) {
      closeSent = true;
      PostMessageA(window, WM_CLOSE, 0, 0);
    }
  }
  HRESULT OnDeviceLost() override {
    content->Lose();
    return S_OK;
  }
  HRESULT OnDeviceReset() override { return content->Build(*unit.device); }
  void ResetFailed(HRESULT) override { errorMode = true; }
  bool ErrorMode() const override { return errorMode; }
  // Until the error box exists, error mode releases the device and shows black.
  void AnimateErrorBox() override { StopRendering(); }

  // Can run more than once: on window destruction, in error mode and again at the end of
  // RunTestMode. objectsReset guards against a second Lose, and the content lets go of its objects
  // while the device still exists.
  void StopRendering() {
    if (unit.objectsReset) {
      content->Lose();
      unit.objectsReset = false;
    }
    gfx::SetCurrentDevice(nullptr);
    gfx::SafeRelease(unit.device);
    d3d.reset();
  }
  void EndSaver() {
    StopRendering();
    PostQuitMessage(0);
  }

  shell::FrameTimes times;
};
Saver* g_saver = nullptr;

// Messages already arrive during CreateWindowExA, when s->window is still null, and may arrive
// with no saver at all, hence the null tests.
LRESULT CALLBACK SaverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Saver* s = g_saver;
  try {
    switch (message) {
      case WM_DESTROY:
        if (s) s->EndSaver();
        break;
      case WM_PAINT: {
        // Without a device the window is black.
        PAINTSTRUCT ps;
        // BeginPaint is needed even when the device does the drawing: it validates the window, and
        // without it WM_PAINT would keep coming.
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        if (!s || !s->unit.device)
          FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EndPaint(window, &ps);
        return 0;
      }
      case WM_ERASEBKGND:
        // The device draws the whole area.
        if (s && s->unit.device && window == s->window) return 1;
        break;
      case WM_TIMER:
        // Makes the 500 ms timer started by WM_USER fire once instead of repeating.
        KillTimer(window, 1);
        break;
      case WM_USER:
        SetTimer(window, 1, 500, nullptr);
        break;
      default:
        break;
    }
  } catch (...) {
    // No C++ exception may pass through the system code that calls this procedure.
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

HWND CreateTestWindow(HINSTANCE instance, void* creationParameter) {
  // The rectangle is the client area, 600 by 400 with its corner at (50, 50); AdjustWindowRect
  // enlarges it by the frame and caption.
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
  // Set before the window exists, because SaverProc is called during its creation.
  g_saver = &saver;

  RegisterSaverClass(instance, SaverProc);
  saver.window = CreateTestWindow(instance, &saver);
  if (!saver.window) {
    g_saver = nullptr;
    return 1;
  }

  shell::SaverTimer(shell::TimerCommand::Start);
  // Exit codes: 1 no window, 2 no Direct3D, 3 no suitable device choice, 4 device creation failed.
  int result = 0;
  saver.d3d.reset(Direct3D8::Create());
  if (!saver.d3d) {
    result = 2;
  } else if (FAILED(ChooseWindowedDevice(saver.d3d->Get(), D3DADAPTER_DEFAULT, &saver.choice))) {
    result = 3;
  } else {
    saver.unit.windowed = true;
    saver.unit.presentParameters =
        WindowedPresentParameters(saver.choice, saver.window, 0, 0, 0);
    if (FAILED(CreateDevice(saver.d3d->Get(), saver.window, saver.choice,
                            &saver.unit.presentParameters, &saver.unit.device))) {
      result = 4;
    } else {
      gfx::SetCurrentDevice(saver.unit.device);
      // A failed Build does not fail the start; it leaves objectsReset false, so StopRendering
      // will not call Lose for it.
      saver.unit.objectsReset = SUCCEEDED(content.Build(*saver.unit.device));
    }
  }
  // Until the error box exists, a failed start closes the window.
  if (result != 0) DestroyWindow(saver.window);

  Win32EventPump pump;
  // Entered after a failed start too: destroying the window has then already queued the quit
  // message.
  shell::RunSaverLoop(pump, saver, std::span<shell::RenderUnit>(&saver.unit, 1), &saver.times);
  saver.StopRendering();
  // The saver is a local object, so the window procedure must not find it after the return.
  g_saver = nullptr;
  return result;
}

}  // namespace win32
