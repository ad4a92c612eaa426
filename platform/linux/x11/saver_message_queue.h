// The saver windows' messages in Win32's order: posted and input messages
// first, then WM_QUIT, then WM_PAINT of a window that needs one, then a due
// WM_TIMER. Shared by the X11 and the Wayland SaverOs, which fill it from
// their events and keep which window needs painting.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "gfx/graphics.h"

namespace linuxos {

// One queued window message.
struct QueuedMessage {
  gfx::WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

class SaverMessageQueue {
 public:
  // The first window due a WM_PAINT (0: any window; else only that one),
  // its need cleared; 0 when none is.
  using TakePaint = std::function<gfx::WindowHandle(gfx::WindowHandle only)>;

  void Enqueue(gfx::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    queue_.push_back({window, message, wParam, lParam});
  }
  void PostQuit() { quitPosted_ = true; }
  void SetTimer(gfx::WindowHandle window, uint32_t id, uint32_t milliseconds);
  void KillTimer(gfx::WindowHandle window, uint32_t id);
  void DropTimers(gfx::WindowHandle window);
  // The next message for `only` (0: any); *quit for WM_QUIT.
  bool Next(gfx::WindowHandle only, const TakePaint& takePaint, QueuedMessage* out, bool* quit);
  // How long a wait for events may last: up to limitMs, less when a timer
  // falls due sooner.
  int64_t WaitMs(int64_t limitMs) const;
  static int64_t NowMs();

 private:
  struct Timer {
    gfx::WindowHandle window;
    uint32_t id, period;
    int64_t due;  // ms on the monotonic clock
  };
  std::deque<QueuedMessage> queue_;
  std::vector<Timer> timers_;
  bool quitPosted_ = false;
};

}  // namespace linuxos
