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
  if (units_.count > 0) StopRendering();
  const uint32_t now = core::TimeGetTime();
  // The first step takes the current time as its previous one, so dt starts at 0 instead of
  // spanning the clock's whole reading.
  if (!error_.stepStarted) {
    error_.stepStarted = true;
    error_.lastStepTime = now;
  }
  // Unsigned subtraction survives the wrap of the millisecond clock: from 0xFFFFFFF0 to 0x10 is 32
  // ms, or 0.032 s.
  const float dt = float(uint32_t(now - error_.lastStepTime)) / 1000.0f;
  error_.lastStepTime = now;
  if (!error_.errorText[0])
    LookUpErrorText(error_.errorCode, error_.errorText, sizeof error_.errorText);

  for (uint32_t m = 0; m < monitors_.count; ++m) {
    MonitorRecord& mon = monitors_[m];
    if (!mon.window) continue;
    gfx::Rect bounds = renderTotal_;
    // screenRect is in desktop coordinates, while the box and the invalidated rectangles are in
    // the window's own, so both corners are converted.
    if (mode_ == SaverMode::Full) {
      bounds = mon.screenRect;
      os_.ScreenToClient(mon.window, &bounds.left, &bounds.top);
      os_.ScreenToClient(mon.window, &bounds.right, &bounds.bottom);
    }
    ErrorBox& b = mon.errorBox;
    if (b.width == 0) {
      if (mode_ == SaverMode::Preview) {
        b.width = float(bounds.right - bounds.left);
        b.height = float(bounds.bottom - bounds.top);
        b.x = b.y = b.xVelocity = b.yVelocity = 0;
        os_.InvalidateRect(mon.window, nullptr);
        os_.UpdateWindow(mon.window);
      } else {
        // Centred: a client area of 1024x768 at 0,0 gives x 362 and y 309, with speeds of 102.4
        // and 38.4 pixels a second.
        b.width = 300;
        b.height = 150;
        b.x = float(bounds.left + bounds.right - 300) * 0.5f;
        b.y = float(bounds.top + bounds.bottom - 150) * 0.5f;
        b.xVelocity = float(bounds.right - bounds.left) / 10.0f;
        b.yVelocity = float(bounds.bottom - bounds.top) / 20.0f;
      }
      continue;
    }
    if (mode_ == SaverMode::Preview) continue;
    const gfx::Rect old = BoxRect(b);
    // Reverse first, so the step that would cross an edge already moves back.
    if ((b.x + b.xVelocity * dt + b.width > float(bounds.right) && b.xVelocity > 0) ||
        (b.x + b.xVelocity * dt < float(bounds.left) && b.xVelocity < 0))
      b.xVelocity = -b.xVelocity;
    // The sign tests keep a box that is already past an edge but heading back from being turned
    // round again.
    if ((b.y + b.yVelocity * dt + b.height > float(bounds.bottom) && b.yVelocity > 0) ||
        (b.y + b.yVelocity * dt < float(bounds.top) && b.yVelocity < 0))
      b.yVelocity = -b.yVelocity;
    b.x = b.x + b.xVelocity * dt;
    b.y = b.y + b.yVelocity * dt;
    const gfx::Rect moved = BoxRect(b);
    // Slow drift can stay within one pixel for several frames; only a visible move repaints, and
    // the old rectangle is included so that the vacated strip turns black.
    if (moved.left != old.left || moved.top != old.top) {
      os_.InvalidateRect(mon.window, &old);
      os_.InvalidateRect(mon.window, &moved);
      os_.UpdateWindow(mon.window);
    }
  }
}

void CD3DScreensaver::PaintWindow(gfx::WindowHandle window, os::PaintContext& dc) {
  const gfx::MonitorHandle handle =
      os_.MonitorFromWindow(window, os::MonitorFlags::DEFAULTTONEAREST);
  MonitorRecord* mon = monitors_.Find(handle);
  if (!mon) return;

  const gfx::Rect box = BoxRect(mon->errorBox);
  dc.FillWindowColour(box);
  dc.FrameBlack(box);
  gfx::Rect measured = box;
  // The first pass only measures the height, which then centres the text: top 309, bottom 459 and
  // h 30 put it at 369.
  const int h = dc.DrawText(error_.errorText, &measured, true);
  gfx::Rect text = box;
  text.top = (box.top + box.bottom - h) / 2;
  dc.DrawText(error_.errorText, &text, false);
  // Clipping the finished box out first keeps the black fill from covering it.
  dc.ExcludeClipRect(box);
  gfx::Rect screen = mon->screenRect;
  os_.ScreenToClient(window, &screen.left, &screen.top);
  os_.ScreenToClient(window, &screen.right, &screen.bottom);
  dc.FillBlack(screen);
}

}  // namespace shell
