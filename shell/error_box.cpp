// Error mode's frame step: the devices are released and the failure text
// drifts across every screen in a box that bounces at the edges (a preview
// shows it over the whole window). Painting draws that box on black.
#include "core/clock.h"
#include "shell/d3d_screensaver.h"

namespace shell {
namespace {

gfx::Rect BoxRect(const ErrorBox& b) {
  return {int32_t(b.x), int32_t(b.y), int32_t(b.x + b.width), int32_t(b.y + b.height)};
}

}  // namespace

void CD3DScreensaver::AnimateErrorBox() {
  if (unitCount > 0) StopRendering();
  const uint32_t now = core::TimeGetTime();
  if (!errorStepStarted) {
    errorStepStarted = true;
    lastErrorStepTime = now;
  }
  const float dt = float(uint32_t(now - lastErrorStepTime)) / 1000.0f;
  lastErrorStepTime = now;
  if (!errorText[0]) LookUpErrorText(errorCode, errorText, sizeof errorText);

  for (uint32_t m = 0; m < monitorCount; ++m) {
    MonitorRecord& mon = monitors[m];
    if (!mon.window) continue;
    gfx::Rect bounds = renderTotal;
    if (mode == SaverMode::Full) {
      bounds = mon.screenRect;
      os.ScreenToClient(mon.window, &bounds.left, &bounds.top);
      os.ScreenToClient(mon.window, &bounds.right, &bounds.bottom);
    }
    ErrorBox& b = mon.errorBox;
    if (b.width == 0) {
      if (mode == SaverMode::Preview) {
        b.width = float(bounds.right - bounds.left);
        b.height = float(bounds.bottom - bounds.top);
        b.x = b.y = b.xVelocity = b.yVelocity = 0;
        os.InvalidateRect(mon.window, nullptr);
        os.UpdateWindow(mon.window);
      } else {
        b.width = 300;
        b.height = 150;
        b.x = float(bounds.left + bounds.right - 300) * 0.5f;
        b.y = float(bounds.top + bounds.bottom - 150) * 0.5f;
        b.xVelocity = float(bounds.right - bounds.left) / 10.0f;
        b.yVelocity = float(bounds.bottom - bounds.top) / 20.0f;
      }
      continue;
    }
    if (mode == SaverMode::Preview) continue;
    const gfx::Rect old = BoxRect(b);
    // Reverse first, so the step that would cross an edge already moves back.
    if ((b.x + b.xVelocity * dt + b.width > float(bounds.right) && b.xVelocity > 0) ||
        (b.x + b.xVelocity * dt < float(bounds.left) && b.xVelocity < 0))
      b.xVelocity = -b.xVelocity;
    if ((b.y + b.yVelocity * dt + b.height > float(bounds.bottom) && b.yVelocity > 0) ||
        (b.y + b.yVelocity * dt < float(bounds.top) && b.yVelocity < 0))
      b.yVelocity = -b.yVelocity;
    b.x = b.x + b.xVelocity * dt;
    b.y = b.y + b.yVelocity * dt;
    const gfx::Rect moved = BoxRect(b);
    if (moved.left != old.left || moved.top != old.top) {
      os.InvalidateRect(mon.window, &old);
      os.InvalidateRect(mon.window, &moved);
      os.UpdateWindow(mon.window);
    }
  }
}

void CD3DScreensaver::PaintWindow(gfx::WindowHandle window, os::PaintContext& dc) {
  const gfx::MonitorHandle handle =
      os.MonitorFromWindow(window, os::MonitorFlags::DEFAULTTONEAREST);
  MonitorRecord* mon = nullptr;
  for (uint32_t m = 0; m < monitorCount && !mon; ++m)
    if (monitors[m].monitorHandle == handle) mon = &monitors[m];
  if (!mon) return;

  const gfx::Rect box = BoxRect(mon->errorBox);
  dc.FillWindowColour(box);
  dc.FrameBlack(box);
  gfx::Rect measured = box;
  const int h = dc.DrawText(errorText, &measured, true);
  gfx::Rect text = box;
  text.top = (box.top + box.bottom - h) / 2;
  dc.DrawText(errorText, &text, false);
  dc.ExcludeClipRect(box);
  gfx::Rect screen = mon->screenRect;
  os.ScreenToClient(window, &screen.left, &screen.top);
  os.ScreenToClient(window, &screen.right, &screen.bottom);
  dc.FillBlack(screen);
}

}  // namespace shell
