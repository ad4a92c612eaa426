/*
 * Hands out one message per call of Next. Input and posted messages are stored, while quit, paint
 * and timer messages are made up from a flag, a callback and the timer list when asked for, so
 * they don't pile up in the queue.
 */
#include "platform/linux/x11/saver_message_queue.h"

#include <time.h>

#include <algorithm>

#include "os/saver_os.h"

namespace linuxos {

int64_t SaverMessageQueue::NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SaverMessageQueue::SetTimer(gfx::WindowHandle window, uint32_t id, uint32_t ms) {
  KillTimer(window, id);
  // A period of 0 becomes 1 ms, so a served timer's next due time lies after now.
  timers_.push_back({window, id, std::max(ms, 1u), NowMs() + std::max(ms, 1u)});
}

void SaverMessageQueue::KillTimer(gfx::WindowHandle window, uint32_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

void SaverMessageQueue::DropTimers(gfx::WindowHandle window) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
}

bool SaverMessageQueue::Next(gfx::WindowHandle only, const TakePaint& takePaint,
                             QueuedMessage* out, bool* quit) {
  *quit = false;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    // A message for window 0 passes every filter; those skipped keep their place.
    if (only && it->window != only && it->window != 0) continue;
    *out = *it;
    queue_.erase(it);
    return true;
  }
  if (quitPosted_) {
    quitPosted_ = false;
    *quit = true;
    *out = {0, os::WM::QUIT, 0, 0};
    return true;
  }
  if (gfx::WindowHandle w = takePaint(only)) {
    *out = {w, os::WM::PAINT, 0, 0};
    return true;
  }
  int64_t now = NowMs();
  for (Timer& t : timers_) {
    if (t.due <= now && (!only || t.window == only)) {
      // Counted from now, so missed ticks collapse into one: a 50 ms timer due at 100 but served
      // at 180 is next due at 230.
      t.due = now + t.period;
      *out = {t.window, os::WM::TIMER, t.id, 0};
      return true;
    }
  }
  return false;
}

int64_t SaverMessageQueue::WaitMs(int64_t limitMs) const {
  int64_t wait = limitMs;
  int64_t now = NowMs();
  for (const Timer& t : timers_) wait = std::min(wait, t.due - now);
  return wait;
}

}  // namespace linuxos
