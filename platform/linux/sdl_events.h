// The saver loop's event queue on SDL2. In Test mode only closing the window
// ends the saver; the close runs the end hook (EndSaver), which posts quit.
#pragma once
#include <cstdint>
#include <functional>

#include "os/window.h"

namespace linuxos {

class SdlEventPump : public os::EventPump {
 public:
  explicit SdlEventPump(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
  bool DispatchOne() override;
  bool QuitRead() const override { return quit_; }
  void Sleep(uint32_t milliseconds) override;
  // PostQuitMessage: the loop stops once the queue has been read up to it.
  void PostQuit() { quitPosted_ = true; }

 private:
  std::function<void()> onClose_;
  bool quitPosted_ = false, quit_ = false;
};

}  // namespace linuxos
