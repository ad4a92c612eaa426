// The message side both Linux SaverOs classes share, on a window system of
// plain records: Win32's order, paints of live windows only, a window that
// goes, and GetAndDispatch's wait for its window's next message.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/linux/x11/linux_saver_base.h"

namespace {

using Heard = std::pair<gfx::WindowHandle, uint32_t>;

class PlainWindows : public linuxos::LinuxSaverBase, public os::WindowProcedure {
 public:
  PlainWindows() {
    RegisterSaverClass(this);
    for (gfx::WindowHandle w : {1, 2, 3}) windows[w];
  }
  std::map<gfx::WindowHandle, linuxos::WindowFlags> windows;
  std::vector<Heard> heard;
  std::deque<std::function<void()>> arrivals;  // one per wait for events
  std::vector<int64_t> waits;

  using LinuxSaverBase::Enqueue;
  using LinuxSaverBase::WindowGone;
  // Everything pending; a quit shows as message WM_QUIT on window 0.
  void Drain() {
    bool quit = false;
    while (PeekAndDispatch(&quit))
      if (quit) heard.push_back({0, os::WM::QUIT});
  }

  intptr_t HandleMessage(gfx::WindowHandle w, uint32_t m, uintptr_t, intptr_t) override {
    heard.push_back({w, m});
    return 0;
  }

  gfx::MonitorHandle MonitorFromWindow(gfx::WindowHandle, uint32_t) override { return 0; }
  gfx::WindowHandle CreateSaverWindow(os::WindowKind, const os::Rect&, gfx::WindowHandle,
                                      const char*) override {
    return 0;
  }
  bool GetClientRect(gfx::WindowHandle, os::Rect*) override { return false; }
  void ScreenToClient(gfx::WindowHandle, int32_t*, int32_t*) override {}
  void SetWindowPosTopmost(gfx::WindowHandle, const os::Rect&) override {}
  void ShowWindowRestoreMaximize(gfx::WindowHandle) override {}
  void HideCursor() override {}
  intptr_t DefaultHandling(gfx::WindowHandle, uint32_t, uintptr_t, intptr_t) override { return 0; }
  os::PaintContext* BeginPaint(gfx::WindowHandle) override { return nullptr; }
  void EndPaint(gfx::WindowHandle, os::PaintContext*) override {}
  gfx::Graphics* Direct3DCreate8(uint32_t) override { return nullptr; }

 protected:
  linuxos::WindowFlags* Flags(gfx::WindowHandle w) override {
    auto it = windows.find(w);
    return it == windows.end() ? nullptr : &it->second;
  }
  gfx::WindowHandle NextWindow(gfx::WindowHandle after) override {
    auto it = windows.upper_bound(after);
    return it == windows.end() ? 0 : it->first;
  }
  void ReadPendingEvents() override {}
  void WaitForEvents(int64_t timeoutMs) override {
    waits.push_back(timeoutMs);
    ASSERT_FALSE(arrivals.empty()) << "a wait no event ends";
    auto arrive = std::move(arrivals.front());
    arrivals.pop_front();
    arrive();
  }
  void Flush() override {}
};

TEST(LinuxSaverBase, MessagesComeInputFirstThenQuitThenPaintsInWindowOrder) {
  PlainWindows os;
  os.InvalidateRect(3, nullptr);
  os.InvalidateRect(1, nullptr);
  os.Enqueue(2, os::WM::KEYDOWN, 0x41, 1);
  os.PostMessage(1, os::WM::USER);
  os.PostQuitMessage();
  os.Drain();
  const std::vector<Heard> want = {
      {2, os::WM::KEYDOWN}, {1, os::WM::USER}, {0, os::WM::QUIT}, {1, os::WM::PAINT},
      {3, os::WM::PAINT}};
  EXPECT_EQ(os.heard, want);

  // UpdateWindow paints a window due one at once, and only then.
  os.heard.clear();
  os.UpdateWindow(2);
  os.InvalidateRect(2, nullptr);
  os.UpdateWindow(2);
  os.Drain();
  EXPECT_EQ(os.heard, (std::vector<Heard>{{2, os::WM::PAINT}}));
}

TEST(LinuxSaverBase, AWindowThatGoesHearsDestroyOnceAndNeitherPaintsNorTicks) {
  PlainWindows os;
  os.SetTimer(1, 7, 1);
  os.InvalidateRect(1, nullptr);
  os.WindowGone(1);
  os.WindowGone(1);
  os.InvalidateRect(1, nullptr);
  os.UpdateWindow(1);
  EXPECT_EQ(os.heard, (std::vector<Heard>{{1, os::WM::DESTROY}}));
  EXPECT_FALSE(os.GetAndDispatch(1));  // GetMessage on a window that is gone fails

  // Its timer went with it: a wait for another window is not cut short for it.
  os.heard.clear();
  os.arrivals.push_back([&] { os.Enqueue(2, os::WM::KEYDOWN, 0x41, 1); });
  EXPECT_TRUE(os.GetAndDispatch(2));
  EXPECT_EQ(os.waits, (std::vector<int64_t>{50}));
  EXPECT_EQ(os.heard, (std::vector<Heard>{{2, os::WM::KEYDOWN}}));
}

TEST(LinuxSaverBase, GetAndDispatchWaitsForItsWindowAndEndsAtTheQuit) {
  PlainWindows os;
  os.arrivals.push_back([&] { os.Enqueue(3, os::WM::USER, 0, 0); });  // not for window 2
  os.arrivals.push_back([&] { os.Enqueue(2, os::WM::USER + 1, 0, 0); });
  EXPECT_TRUE(os.GetAndDispatch(2));
  EXPECT_EQ(os.heard, (std::vector<Heard>{{2, os::WM::USER + 1}}));

  os.arrivals.push_back([&] { os.PostQuitMessage(); });
  EXPECT_FALSE(os.GetAndDispatch(2));
  EXPECT_TRUE(os.arrivals.empty());
  os.Drain();  // the other window's message is still there
  EXPECT_EQ(os.heard.back(), (Heard{3, os::WM::USER}));
}

}  // namespace
