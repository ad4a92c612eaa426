// FakeOs: a SaverOs for tests. Monitors, windows and their rectangles are
// scripted; messages go through a queue a test can feed, and are delivered to
// the registered window procedure; timers fire when the queue runs dry in a
// GetMessage loop; Sleep advances a virtual clock and can run a script per
// frame; paints, invalidations and message boxes are recorded; the password
// verifier answers from a list.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "core/clock.h"
#include "os/saver_os.h"

namespace fakes {

struct FakeMonitor {
  std::string deviceString = "Fake display";
  uint32_t stateFlags = os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP;
  os::Rect rect{0, 0, 1024, 768};  // on the virtual desktop
  os::MonitorHandle handle = 0;    // 0: not on the desktop
};

struct FakeWindow {
  os::WindowKind kind;
  os::Rect rect;  // asked-for rectangle (screen coordinates; Test: client wanted)
  os::WindowHandle parent;
  std::string title;
  os::Rect screen;  // where its client area lies on the screen
};

struct Message {
  os::WindowHandle window;
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// Records what PaintWindow draws, one line per call.
class RecordingPaintContext : public os::PaintContext {
 public:
  void FillWindowColour(const os::Rect& r) override;
  void FillBlack(const os::Rect& r) override;
  void FrameBlack(const os::Rect& r) override;
  int DrawText(const char* text, os::Rect* rect, bool calculate) override;
  void ExcludeClipRect(const os::Rect& r) override;
  std::vector<std::string> ops;
  int lineHeight = 16;
};

class FakeOs : public os::SaverOs, public os::SaverPasswords {
 public:
  FakeOs();
  ~FakeOs() override;

  // Script.
  std::vector<FakeMonitor> monitors;
  bool win9x = false;
  gfx::Graphics* graphics = nullptr;  // Direct3DCreate8 hands out a new reference
  os::Rect parentClient{0, 0, 152, 112};  // the preview's parent
  int failWindowCreation = -1;             // index of the creation that fails (once)
  bool passwordLibraries = true;           // false: a system without them (Linux)
  bool verifierAvailable = true;
  std::deque<bool> passwordAnswers;        // VerifyPassword results; true when empty
  std::function<void()> whileVerifying;    // runs inside VerifyPassword
  std::function<void(int sleepCount)> onSleep;  // after the clock advanced
  int monitorChanges = 0;  // TakeMonitorChange answers true this many times
  // Ends any run after this many sleeps (a guard against endless loops).
  int sleepLimit = 100000;

  // Observation.
  core::VirtualClock clock;
  os::WindowProcedure* procedure = nullptr;
  std::vector<FakeWindow> windows;  // handle = index + 1
  std::vector<os::WindowHandle> destroyedWindows;
  std::deque<Message> queue;
  std::vector<Message> delivered;
  std::map<std::pair<os::WindowHandle, uint32_t>, uint32_t> timers;
  std::vector<std::string> events;  // calls with effects outside the saver, in order
  std::vector<std::string> invalidations;
  std::vector<std::string> errorMessages;  // "owner|caption|text"
  std::vector<RecordingPaintContext> paints;
  int sleeps = 0, hiddenCursor = 0, defaultHandled = 0, quitPosted = 0;
  int commonControlsInitialised = 0;
  int priorityLowered = 0, verifierLoaded = 0, verifierFreed = 0, verifications = 0;

  // Helpers.
  void Post(os::WindowHandle w, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  intptr_t Send(os::WindowHandle w, uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  static intptr_t Point(int16_t x, int16_t y) {
    return intptr_t(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16));
  }

  // os::SaverOs
  void LowerThreadPriority() override { ++priorityLowered; }
  void InitCommonControls() override { ++commonControlsInitialised; }
  void SetScreenSaverRunning(bool running) override;
  std::string LoadString(uint32_t id) override;
  void ShowErrorMessage(os::WindowHandle owner, const char* text, const char* caption) override;
  bool GetDisplayDevice(uint32_t index, os::DisplayDevice* out) override;
  os::MonitorHandle MonitorFromRect(const os::Rect& rect, uint32_t flags) override;
  os::MonitorHandle MonitorFromWindow(os::WindowHandle window, uint32_t flags) override;
  bool GetMonitorInfo(os::MonitorHandle monitor, os::MonitorInfo* out) override;
  bool TakeMonitorChange() override {
    if (monitorChanges == 0) return false;
    --monitorChanges;
    return true;
  }
  void RegisterSaverClass(os::WindowProcedure* p) override { procedure = p; }
  os::WindowHandle CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                     os::WindowHandle parent, const char* title) override;
  void DestroySaverWindow(os::WindowHandle window) override {
    destroyedWindows.push_back(window);
  }
  bool GetClientRect(os::WindowHandle window, os::Rect* out) override;
  void ScreenToClient(os::WindowHandle window, int32_t* x, int32_t* y) override;
  void SetWindowPosTopmost(os::WindowHandle window, const os::Rect& screenRect) override;
  void ShowWindowRestoreMaximize(os::WindowHandle window) override;
  void InvalidateRect(os::WindowHandle window, const os::Rect* rect) override;
  void UpdateWindow(os::WindowHandle window) override;
  void SetTimer(os::WindowHandle window, uint32_t id, uint32_t milliseconds) override;
  void KillTimer(os::WindowHandle window, uint32_t id) override;
  void HideCursor() override { ++hiddenCursor; }
  intptr_t DefaultHandling(os::WindowHandle, uint32_t, uintptr_t, intptr_t) override {
    ++defaultHandled;
    return 0;
  }
  os::PaintContext* BeginPaint(os::WindowHandle window) override;
  void EndPaint(os::WindowHandle window, os::PaintContext* context) override;
  void PostMessage(os::WindowHandle window, uint32_t message) override;
  void PostQuitMessage() override;
  bool PeekAndDispatch(bool* quit) override;
  bool GetAndDispatch(os::WindowHandle window) override;
  void Sleep(uint32_t milliseconds) override;
  os::SaverPasswords* Passwords() override { return passwordLibraries ? this : nullptr; }
  bool IsWin9x() override { return win9x; }
  bool LoadPasswordVerifier() override;
  bool VerifyPassword(os::WindowHandle window) override;
  void FreePasswordVerifier() override { ++verifierFreed; }
  void ChangePassword(const char* provider, os::WindowHandle parent) override;
  gfx::Graphics* Direct3DCreate8(uint32_t sdkVersion) override;

 private:
  void Deliver(const Message& m);
  RecordingPaintContext painting_;
  app::RunStateScope run_;  // the clock above, for the object's lifetime
};

}  // namespace fakes
