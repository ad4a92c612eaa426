// LinuxSaverBase: what the X11 and the Wayland SaverOs share. The window
// messages run through one SaverMessageQueue in Win32's order and reach the
// saver's window procedure here; paints, timers, the ending signals, the
// display table's monitor calls, the string table, the GTK error box and the
// thread's priority are written once. Each window system fills in its
// events, its windows (the two flags kept here per window) and a flush.
// Derived by linux_saver_os.h and wayland/wayland_saver_os.h.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/saver_os.h"
#include "platform/linux/x11/desktop_layout.h"
#include "platform/linux/x11/saver_message_queue.h"

namespace linuxos {

// Of each saver window, what the message side keeps.
struct WindowFlags {
  bool destroyed = false;
  bool invalid = false;  // a WM_PAINT is due
};

class LinuxSaverBase : public os::SaverOs {
 public:
  // Called from the message loop once SIGTERM, SIGINT or SIGHUP has arrived
  // (process/ending_signals.h).
  void SetSignalHandler(std::function<void()> handler) { onSignal_ = std::move(handler); }
  // A GTK message box (and the text on stderr); a signal that ends the
  // saver closes it.
  static void ShowGtkErrorMessage(const char* text, const char* caption);
  // The string table's text as this system shows it.
  static std::string SaverString(uint32_t id);
  const std::vector<DisplayRecord>& Displays() const { return displays_; }

  // os::SaverOs
  void LowerThreadPriority() override;
  void SetScreenSaverRunning(bool running) override {}
  std::string LoadString(uint32_t id) override { return SaverString(id); }
  void ShowErrorMessage(gfx::WindowHandle owner, const char* text, const char* caption) override {
    ShowGtkErrorMessage(text, caption);
  }
  bool GetDisplayDevice(uint32_t index, os::DisplayDevice* out) override;
  gfx::MonitorHandle MonitorFromRect(const os::Rect& rect, uint32_t flags) override;
  bool GetMonitorInfo(gfx::MonitorHandle monitor, os::MonitorInfo* out) override;
  void RegisterSaverClass(os::WindowProcedure* procedure) override { procedure_ = procedure; }
  void InvalidateRect(gfx::WindowHandle window, const os::Rect* rect) override;
  void UpdateWindow(gfx::WindowHandle window) override;
  void SetTimer(gfx::WindowHandle window, uint32_t id, uint32_t milliseconds) override {
    messages_.SetTimer(window, id, milliseconds);
  }
  void KillTimer(gfx::WindowHandle window, uint32_t id) override { messages_.KillTimer(window, id); }
  void PostMessage(gfx::WindowHandle window, uint32_t message) override {
    Enqueue(window, message, 0, 0);
  }
  void PostQuitMessage() override { messages_.PostQuit(); }
  bool PeekAndDispatch(bool* quit) override;
  bool GetAndDispatch(gfx::WindowHandle window) override;
  void Sleep(uint32_t milliseconds) override;
  // The login's password guards the session (xscreensaver's lock), not the saver.
  os::SaverPasswords* Passwords() override { return nullptr; }

 protected:
  // The window system's side.
  // The flags of a saver window; null for a window that is not ours.
  virtual WindowFlags* Flags(gfx::WindowHandle window) = 0;
  // The saver window after `after` in handle order (0: the first); 0 after the last.
  virtual gfx::WindowHandle NextWindow(gfx::WindowHandle after) = 0;
  // Translates the events that have come, without waiting.
  virtual void ReadPendingEvents() = 0;
  // Waits up to timeoutMs for events (read here or by the next ReadPendingEvents).
  virtual void WaitForEvents(int64_t timeoutMs) = 0;
  // Sends what is buffered for the display server.
  virtual void Flush() = 0;

  void Enqueue(gfx::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    messages_.Enqueue(window, message, wParam, lParam);
  }
  void Dispatch(const QueuedMessage& m);
  // The window is destroyed: its timers go and the procedure hears WM_DESTROY, once.
  void WindowGone(gfx::WindowHandle window);
  void CheckSignal();
  // The next message by Win32's order: posted and input, quit, paint, timer.
  bool NextMessage(gfx::WindowHandle only, QueuedMessage* out, bool* quit);
  // Ends the saver as a signal would, once (nothing without a handler).
  void EndAsSignalled();

  std::vector<DisplayRecord> displays_;
  SaverMessageQueue messages_;

 private:
  os::WindowProcedure* procedure_ = nullptr;
  std::function<void()> onSignal_;
  bool signalHandled_ = false;
};

}  // namespace linuxos
