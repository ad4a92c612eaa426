// The saver windows of class "D3DSaverWndClass" and their one window
// procedure: which input ends the saver, the hidden cursor, painting, the
// swallowed system commands and the preview's start pause.
#include "shell/d3d_screensaver.h"

namespace shell {

// Returns failure when no main window comes out. In Full mode the first window made becomes
// mainWindow_ and is passed as parent to those after it; the other modes use a single window, kept
// in monitor record 0.
HRESULT CD3DScreensaver::CreateSaverWindows() {
  os_.RegisterSaverClass(this);
  switch (mode_) {
    case SaverMode::Preview: {
      // Without a parent there is nothing to draw in (the error stays recorded).
      if (!parentWindow_) return E_FAIL;
      gfx::Rect parentClient{0, 0, 0, 0};
      os_.GetClientRect(parentWindow_, &parentClient);
      mainWindow_ = os_.CreateSaverWindow(os::WindowKind::Preview, parentClient, parentWindow_,
                                        windowTitle_);
      if (mainWindow_) {
        if (monitors_.count == 0) monitors_.count = 1;  // the preview is monitor record 0's window
        monitors_[0].window = mainWindow_;
        os_.GetClientRect(mainWindow_, &renderTotal_);
        current_.renderCurDevice = renderTotal_;
      }
      break;
    }
    case SaverMode::Full:
      mainWindow_ = 0;
      for (uint32_t m = 0; m < monitors_.count; ++m) {
        if (!monitors_[m].monitorHandle) continue;
        const gfx::WindowHandle w =
            os_.CreateSaverWindow(os::WindowKind::Full, monitors_[m].screenRect, mainWindow_,
                                 windowTitle_);
        if (!w) return E_FAIL;
        monitors_[m].window = w;
        if (!mainWindow_) mainWindow_ = w;
      }
      break;
    case SaverMode::Test: {
      const gfx::Rect client{50, 50, 650, 450};
      mainWindow_ = os_.CreateSaverWindow(os::WindowKind::Test, client, 0, windowTitle_);
      if (mainWindow_) {
        if (monitors_.count == 0) monitors_.count = 1;
        monitors_[0].window = mainWindow_;
        os_.GetClientRect(mainWindow_, &renderTotal_);
        current_.renderCurDevice = renderTotal_;
      }
      break;
    }
    default: break;
  }
  return mainWindow_ ? S_OK : E_FAIL;
}

// Waits about half a second with messages still running: the posted USER message makes
// HandleMessage set a 500 ms timer, and its TIMER message clears waitForInputIdle_, which ends the
// loop.
void CD3DScreensaver::RunPreviewStartPause() {
  waitForInputIdle_ = true;
  os_.PostMessage(mainWindow_, os::WM::USER);
  while (waitForInputIdle_) {
    if (!os_.GetAndDispatch(mainWindow_)) {
      // WM_QUIT was read: put it back for the frame loop and stop pausing.
      os_.PostQuitMessage();
      break;
    }
  }
  waitForInputIdle_ = false;
}

// Each half of lParam is a signed 16-bit coordinate, as positions can be negative: 0x0010FFFB is x
// -5, y 16. A repeat of the last position is not counted, so messages sent without movement do not
// end the saver.
bool MouseMoves::Moved(intptr_t lParam) {
  const int16_t x = int16_t(uint16_t(uint32_t(lParam) & 0xFFFF));
  const int16_t y = int16_t(uint16_t((uint32_t(lParam) >> 16) & 0xFFFF));
  if (x == lastMouseX && y == lastMouseY) return false;
  ++mouseMoveCount;
  lastMouseX = x;
  lastMouseY = y;
  return true;
}

// The sixth distinct position since the last reset is the first to interrupt.
void CD3DScreensaver::OnMouseMove(intptr_t lParam) {
  if (mouse_.Moved(lParam) && mouse_.mouseMoveCount > 5) Interrupt();
}

// A case that breaks still goes on to DefaultHandling; one that returns keeps the message from it.
// Interrupt itself ignores Preview, so key, button and mouse input ends the saver only in Full
// mode.
intptr_t CD3DScreensaver::HandleMessage(gfx::WindowHandle window, uint32_t message,
                                        uintptr_t wParam, intptr_t lParam) {
  namespace WM = os::WM;
  switch (message) {
    case WM::DESTROY:
      if (mode_ == SaverMode::Preview || mode_ == SaverMode::Test) EndSaver();
      break;
    case WM::PAINT: {
      os::PaintContext* dc = os_.BeginPaint(window);
      if (dc) {
        if (mode_ == SaverMode::Preview && !error_.errorMode) {
          gfx::Rect client{0, 0, 0, 0};
          os_.GetClientRect(window, &client);
          dc->FillBlack(client);
        } else {
          PaintWindow(window, *dc);
        }
      }
      os_.EndPaint(window, dc);
      return 0;
    }
    case WM::ERASEBKGND:
      // Returning 1 reports the background as erased, so the device's picture stays. During the
      // password check the units are released, and the default erasing is let through.
      if (!password_.checkingPassword) {
        for (uint32_t u = 0; u < units_.count; ++u) {
          const AdapterRecord* a = adapters_.Get(units_[u].adapterIndex);
          if (a && a->deviceWindow == window) return 1;
        }
      }
      break;
    case WM::ACTIVATEAPP:
      if (wParam == 0 && mode_ != SaverMode::Test) Interrupt();
      break;
    case WM::KEYDOWN:
    case WM::LBUTTONDOWN:
    case WM::RBUTTONDOWN:
    case WM::MBUTTONDOWN:
      if (mode_ != SaverMode::Test) Interrupt();
      break;
    case WM::SETCURSOR:
      // The cursor is left alone during the password check, when the user needs it for the dialog.
      if (mode_ == SaverMode::Full && !password_.checkingPassword) {
        os_.HideCursor();
        return 1;
      }
      break;
    case WM::SYSCOMMAND:
      if (mode_ == SaverMode::Full &&
          (wParam == os::SC::NEXTWINDOW || wParam == os::SC::PREVWINDOW ||
           wParam == os::SC::CLOSE || wParam == os::SC::SCREENSAVE))
        return 0;
      break;
    case WM::TIMER:
      waitForInputIdle_ = false;
      // Windows timers repeat, so this one is stopped after its first message.
      os_.KillTimer(window, 1);
      break;
    case WM::MOUSEMOVE:
      if (mode_ != SaverMode::Test) OnMouseMove(lParam);
      break;
    case WM::POWERBROADCAST:
      // With the verifier loaded, Interrupt in Full mode would open the password dialog in the
      // middle of a suspend.
      if (wParam == os::PBT_APMSUSPEND && !password_.passwordLibraryLoaded) Interrupt();
      break;
    case WM::USER: os_.SetTimer(window, 1, 500); break;
    default: break;
  }
  return os_.DefaultHandling(window, message, wParam, lParam);
}

}  // namespace shell
