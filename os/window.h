// The window side of the saver loop: the thread's event queue and the sleep
// between frames. The Win32 back-end wraps PeekMessage/DispatchMessage and
// Sleep, the Linux one SDL's event queue and SDL_Delay.
#pragma once
#include <cstdint>

namespace os {

class EventPump {
 public:
  virtual ~EventPump() = default;
  // Takes one pending event off the queue and handles it (window procedure);
  // false when the queue was empty.
  virtual bool DispatchOne() = 0;
  // True once the quit message has been read.
  virtual bool QuitRead() const = 0;
  virtual void Sleep(uint32_t milliseconds) = 0;
};

}  // namespace os
