/*
 * Reads one SDL event per call and turns a window close into the end hook.
 */
#include "platform/linux/sdl_events.h"

#include <SDL.h>

namespace linuxos {

bool SdlEventPump::DispatchOne() {
  SDL_Event e;
  if (!SDL_PollEvent(&e)) {
    if (quitPosted_) quit_ = true;
    return false;
  }
  bool closed = e.type == SDL_QUIT ||
                (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
  if (closed && onClose_) onClose_();
  // Tested after the hook, so a quit it posts counts in this same call.
  if (quitPosted_) quit_ = true;
  return true;
}

void SdlEventPump::Sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

}  // namespace linuxos
