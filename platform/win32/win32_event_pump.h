// The thread's message queue as the saver loop's event pump.
#pragma once
#include "os/window.h"
#include "platform/win32/win32_api.h"

namespace win32 {

class Win32EventPump : public os::EventPump {
 public:
  bool DispatchOne() override {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) quitRead_ = true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
  }
  bool QuitRead() const override { return quitRead_; }
  void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }

 private:
  bool quitRead_ = false;
};

}  // namespace win32
