// The saver windows of class "D3DSaverWndClass" and their one window
// procedure: which input ends the saver, the hidden cursor, painting, the
// swallowed system commands and the preview's start pause.
#include "shell/d3d_screensaver.h"

namespace shell {

HRESULT CD3DScreensaver::CreateSaverWindows() {
  os.RegisterSaverClass(this);
  switch (mode) {
    case SaverMode::Preview: {
      // Without a parent there is nothing to draw in (the error stays recorded).
      if (!parentWindow) return E_FAIL;
      gfx::Rect parentClient{0, 0, 0, 0};
      os.GetClientRect(parentWindow, &parentClient);
      mainWindow = os.CreateSaverWindow(os::WindowKind::Preview, parentClient, parentWindow,
                                        windowTitle);
      if (mainWindow) {
        if (monitorCount == 0) monitorCount = 1;  // the preview is monitor record 0's window
        monitors[0].window = mainWindow;
        os.GetClientRect(mainWindow, &renderTotal);
        renderCurDevice = renderTotal;
      }
      break;
    }
    case SaverMode::Full:
      mainWindow = 0;
      for (uint32_t m = 0; m < monitorCount; ++m) {
        if (!monitors[m].monitorHandle) continue;
        const gfx::WindowHandle w =
            os.CreateSaverWindow(os::WindowKind::Full, monitors[m].screenRect, mainWindow,
                                 windowTitle);
        if (!w) return E_FAIL;
        monitors[m].window = w;
        if (!mainWindow) mainWindow = w;
      }
      break;
    case SaverMode::Test: {
      const gfx::Rect client{50, 50, 650, 450};
      mainWindow = os.CreateSaverWindow(os::WindowKind::Test, client, 0, windowTitle);
      if (mainWindow) {
        if (monitorCount == 0) monitorCount = 1;
        monitors[0].window = mainWindow;
        os.GetClientRect(mainWindow, &renderTotal);
        renderCurDevice = renderTotal;
      }
      break;
    }
    default: break;
  }
  return mainWindow ? S_OK : E_FAIL;
}

void CD3DScreensaver::RunPreviewStartPause() {
  waitForInputIdle = true;
  os.PostMessage(mainWindow, os::WM::USER);
  while (waitForInputIdle) {
    if (!os.GetAndDispatch(mainWindow)) {
      // WM_QUIT was read: put it back for the frame loop and stop pausing.
      os.PostQuitMessage();
      break;
    }
  }
  waitForInputIdle = false;
}

void CD3DScreensaver::OnMouseMove(intptr_t lParam) {
  const int16_t x = int16_t(uint16_t(uint32_t(lParam) & 0xFFFF));
  const int16_t y = int16_t(uint16_t((uint32_t(lParam) >> 16) & 0xFFFF));
  if (x == lastMouseX && y == lastMouseY) return;
  ++mouseMoveCount;
  lastMouseX = x;
  lastMouseY = y;
  if (mouseMoveCount > 5) Interrupt();
}

intptr_t CD3DScreensaver::HandleMessage(gfx::WindowHandle window, uint32_t message,
                                        uintptr_t wParam, intptr_t lParam) {
  namespace WM = os::WM;
  switch (message) {
    case WM::DESTROY:
      if (mode == SaverMode::Preview || mode == SaverMode::Test) EndSaver();
      break;
    case WM::PAINT: {
      os::PaintContext* dc = os.BeginPaint(window);
      if (dc) {
        if (mode == SaverMode::Preview && !errorMode) {
          gfx::Rect client{0, 0, 0, 0};
          os.GetClientRect(window, &client);
          dc->FillBlack(client);
        } else {
          PaintWindow(window, *dc);
        }
      }
      os.EndPaint(window, dc);
      return 0;
    }
    case WM::ERASEBKGND:
      if (!checkingPassword) {
        for (uint32_t u = 0; u < unitCount; ++u) {
          const uint32_t ai = units[u].adapterIndex;
          if (ai < adapterCount && adapters[ai] && adapters[ai]->deviceWindow == window) return 1;
        }
      }
      break;
    case WM::ACTIVATEAPP:
      if (wParam == 0 && mode != SaverMode::Test) Interrupt();
      break;
    case WM::KEYDOWN:
    case WM::LBUTTONDOWN:
    case WM::RBUTTONDOWN:
    case WM::MBUTTONDOWN:
      if (mode != SaverMode::Test) Interrupt();
      break;
    case WM::SETCURSOR:
      if (mode == SaverMode::Full && !checkingPassword) {
        os.HideCursor();
        return 1;
      }
      break;
    case WM::SYSCOMMAND:
      if (mode == SaverMode::Full &&
          (wParam == os::SC::NEXTWINDOW || wParam == os::SC::PREVWINDOW ||
           wParam == os::SC::CLOSE || wParam == os::SC::SCREENSAVE))
        return 0;
      break;
    case WM::TIMER:
      waitForInputIdle = false;
      os.KillTimer(window, 1);
      break;
    case WM::MOUSEMOVE:
      if (mode != SaverMode::Test) OnMouseMove(lParam);
      break;
    case WM::POWERBROADCAST:
      if (wParam == os::PBT_APMSUSPEND && !passwordLibraryLoaded) Interrupt();
      break;
    case WM::USER: os.SetTimer(window, 1, 500); break;
    default: break;
  }
  return os.DefaultHandling(window, message, wParam, lParam);
}

}  // namespace shell
