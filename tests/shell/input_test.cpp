// The window procedure: which input ends the saver in which mode, the
// cursor, swallowed system commands, painting and the preview's pause.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

namespace WM = os::WM;

struct Input {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

// A started saver in the mode of line; messages go straight to its window.
struct Started : Rig {
  // Startup is run but not Execute, so a Started saver has its window and no frame loop. Startup
  // also returns S_OK when it has recorded an error, so this check alone does not rule out error
  // mode.
  explicit Started(const char* line) {
    Configure(line);
    Make();
    EXPECT_EQ(saver->Startup(), S_OK);
  }
  // Counts the quit message posted to the system; the saver's own Ended() is a separate answer,
  // and the table test below compares both.
  bool Ended() const { return os.quitPosted > 0; }
};

using InputRules = SaverTest;

TEST_F(InputRules, WhatEndsTheSaverInEachMode) {
  struct Case {
    const char* line;
    Input input;
    bool ends;
  };
  // Keys, buttons and losing activation end only the full-screen saver. A suspend ends the test
  // window too, and DESTROY ends the test window and the preview but not the full-screen saver.
  const Case cases[] = {
      {"m.scr /s", {WM::KEYDOWN, 'A', 0}, true},
      {"m.scr /s", {WM::LBUTTONDOWN, 0, 0}, true},
      {"m.scr /s", {WM::RBUTTONDOWN, 0, 0}, true},
      {"m.scr /s", {WM::MBUTTONDOWN, 0, 0}, true},
      {"m.scr /s", {WM::ACTIVATEAPP, 0, 0}, true},
      {"m.scr /s", {WM::ACTIVATEAPP, 1, 0}, false},
      {"m.scr /s", {WM::SYSKEYDOWN, 0x12, 0}, false},  // Alt alone
      {"m.scr /s", {WM::POWERBROADCAST, os::PBT_APMSUSPEND, 0}, true},
      {"m.scr /s", {WM::POWERBROADCAST, 10, 0}, false},
      {"m.scr /s", {WM::DESTROY, 0, 0}, false},
      {"m.scr /t", {WM::KEYDOWN, 'A', 0}, false},
      {"m.scr /t", {WM::LBUTTONDOWN, 0, 0}, false},
      {"m.scr /t", {WM::ACTIVATEAPP, 0, 0}, false},
      {"m.scr /t", {WM::POWERBROADCAST, os::PBT_APMSUSPEND, 0}, true},
      {"m.scr /t", {WM::DESTROY, 0, 0}, true},
      {"m.scr /p 77", {WM::KEYDOWN, 'A', 0}, false},  // Interrupt does nothing in a preview
      {"m.scr /p 77", {WM::ACTIVATEAPP, 0, 0}, false},
      {"m.scr /p 77", {WM::DESTROY, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " message " + std::to_string(c.input.message));
    // A new rig for each case, since quitPosted only starts from zero with a new FakeOs.
    Started r(c.line);
    r.os.Send(r.saver->MainWindow(), c.input.message, c.input.wParam, c.input.lParam);
    EXPECT_EQ(r.Ended(), c.ends);
    EXPECT_EQ(r.saver->Ended(), c.ends);  // what the test report says
  }
}

// Positions (10,-3) to (14,-3) are sent twice each and give a count of 5, so the first position
// counts and a repeat of the last one does not. (-20,40) is the sixth and posts the quit.
TEST(InputRule, TheSixthDistinctMousePositionEnds) {
  Started full("m.scr /s");
  const gfx::WindowHandle w = full.saver->MainWindow();
  for (int i = 0; i < 5; ++i) {
    full.os.Send(w, WM::MOUSEMOVE, 0, fakes::FakeOs::Point(int16_t(10 + i), -3));
    full.os.Send(w, WM::MOUSEMOVE, 0, fakes::FakeOs::Point(int16_t(10 + i), -3));  // not counted
  }
  EXPECT_EQ(full.saver->MouseMoveCount(), 5u);
  EXPECT_FALSE(full.Ended());
  full.os.Send(w, WM::MOUSEMOVE, 0, fakes::FakeOs::Point(-20, 40));
  EXPECT_TRUE(full.Ended());
}

// Ten distinct positions would be enough to end a full-screen saver; here the count itself stays
// 0, not just the quit.
TEST(InputRule, TheTestWindowCountsNoMouseMovement) {
  Started test("m.scr /t");
  for (int i = 0; i < 10; ++i)
    test.os.Send(test.saver->MainWindow(), WM::MOUSEMOVE, 0, fakes::FakeOs::Point(int16_t(i), 0));
  EXPECT_EQ(test.saver->MouseMoveCount(), 0u);
  EXPECT_FALSE(test.Ended());
}

TEST(InputRule, FullScreenSwallowsSystemCommandsAndHidesTheCursor) {
  Started full("m.scr /s");
  const gfx::WindowHandle w = full.saver->MainWindow();
  for (uintptr_t sc : {os::SC::NEXTWINDOW, os::SC::PREVWINDOW, os::SC::CLOSE, os::SC::SCREENSAVE}) {
    // A swallowed command answers 0 and never reaches the default handler, so the handler's count
    // is compared before and after each one.
    const int before = full.os.defaultHandled;
    EXPECT_EQ(full.os.Send(w, WM::SYSCOMMAND, sc, 0), 0);
    EXPECT_EQ(full.os.defaultHandled, before) << sc;
  }
  full.os.Send(w, WM::SYSCOMMAND, 0xF020, 0);  // SC_MINIMIZE goes on
  // The total is 1, so the minimize command is the first message of this rig to reach the default
  // handler.
  EXPECT_EQ(full.os.defaultHandled, 1);
  // For WM_SETCURSOR an answer of 1 tells the system that the cursor has been dealt with, so it
  // does not put the window's own cursor back.
  EXPECT_EQ(full.os.Send(w, WM::SETCURSOR, 0, 0), 1);
  EXPECT_EQ(full.os.hiddenCursor, 1);
  EXPECT_FALSE(full.Ended());

  Started test("m.scr /t");
  // The same two messages both go to the default handler in a test window, which leaves closing it
  // and its cursor to the system.
  test.os.Send(test.saver->MainWindow(), WM::SYSCOMMAND, os::SC::CLOSE, 0);
  test.os.Send(test.saver->MainWindow(), WM::SETCURSOR, 0, 0);
  EXPECT_EQ(test.os.defaultHandled, 2);
  EXPECT_EQ(test.os.hiddenCursor, 0);
}

TEST_F(InputRules, DeviceWindowsAreNotErased) {
  Configure("m.scr /s", 2);
  Make();
  saver->Startup();
  std::vector<intptr_t> answers;
  // The devices are made in Execute before the first sleep, so one sleep is enough to ask both
  // windows while their units exist. The fake numbers its windows from 1000.
  os.sleepLimit = os.sleeps + 1;
  os.onSleep = [&](int) {
    answers.push_back(os.Send(1000, WM::ERASEBKGND));
    answers.push_back(os.Send(1001, WM::ERASEBKGND));
  };
  saver->Execute();
  // The answer 1 claims the background as erased, which keeps the system from painting over the
  // picture. Once Execute has released the devices the answer is 0 again, as the last check shows.
  EXPECT_EQ(answers, (std::vector<intptr_t>{1, 1}));
  // Before any device exists the background is erased as usual.
  EXPECT_EQ(os.Send(1000, WM::ERASEBKGND), 0);
}

TEST_F(InputRules, APreviewPausesHalfASecondBeforeDirect3D) {
  Configure("m.scr /p 4242");
  Make();
  saver->Startup();
  ASSERT_EQ(os.windows.size(), 1u);
  EXPECT_EQ(os.windows[0].kind, os::WindowKind::Preview);
  EXPECT_EQ(os.windows[0].parent, 4242u);
  EXPECT_EQ(saver->ParentWindow(), 4242u);
  const std::vector<std::string> want = {"SetTimer(1,500)", "KillTimer(1)", "Direct3DCreate8(220)"};
  // Only the first three events are compared. The 500 ms timer must be set and killed before
  // Direct3D is created, and later events are free to follow.
  EXPECT_EQ(std::vector<std::string>(os.events.begin(), os.events.begin() + 3), want);
  EXPECT_EQ(saver->RenderTotal().right, 152);  // the parent's client area
  // Painting without an error fills the preview black.
  os.Send(saver->MainWindow(), WM::PAINT);
  ASSERT_EQ(os.paints.size(), 1u);
  EXPECT_EQ(os.paints[0].ops, (std::vector<std::string>{"FillBlack(0,0,152,112)"}));
}

// Without a parent handle there is no window to create. Startup records E_FAIL, Execute returns 0
// without one sleep, and no message box appears.
TEST_F(InputRules, APreviewWithoutParentEndsWithTheErrorRecorded) {
  Configure("m.scr /p");
  Make();
  saver->Startup();
  EXPECT_TRUE(os.windows.empty());
  EXPECT_TRUE(saver->ErrorMode());
  EXPECT_EQ(saver->ErrorCode(), E_FAIL);
  EXPECT_EQ(saver->Execute(), 0);
  EXPECT_EQ(os.sleeps, 0);
  EXPECT_TRUE(os.errorMessages.empty());
}

TEST_F(InputRules, WindowsCoverOnlyMonitorsOnTheDesktop) {
  Configure("m.scr /s", 3);
  // A monitor off the desktop has neither the attached flag nor a handle; the fake needs both
  // cleared to stand for one.
  os.monitors[1].stateFlags = 0;  // not attached
  os.monitors[1].handle = 0;
  Make();
  saver->Startup();
  ASSERT_EQ(os.windows.size(), 2u);
  // The detached monitor keeps its slot but gets window 0. Monitor index and window handle
  // therefore drift apart: monitor 2 owns 1001, the second window made, at x = 2 * 1024.
  EXPECT_EQ(saver->Monitor(1).window, 0u);
  EXPECT_EQ(saver->Monitor(2).window, 1001u);
  EXPECT_EQ(os.windows[1].rect.left, 2048);

}

TEST(InputRule, AFailedWindowLeavesTheOnesBeforeIt) {
  Rig r;
  r.Configure("m.scr /s", 2);
  // The index counts window creations from 0, so the first monitor's window succeeds and the
  // second one's fails.
  r.os.failWindowCreation = 1;
  r.Make();
  r.saver->Startup();
  EXPECT_EQ(r.saver->ErrorCode(), E_FAIL);
  EXPECT_EQ(r.os.windows.size(), 1u);
  EXPECT_EQ(r.saver->MainWindow(), 1000u);
}

TEST_F(InputRules, AnExceptionInTheHandlerIsContained) {
  struct Throwing : TestSaver {
    using TestSaver::TestSaver;
    // The exception is thrown inside the window procedure. It must not pass through Send, which
    // here gets 1 as the answer.
    void PaintWindow(gfx::WindowHandle, os::PaintContext&) override { throw std::runtime_error("x"); }
  };
  Configure("m.scr /s");
  Throwing throwing(platform);
  throwing.Startup();
  EXPECT_EQ(os.Send(throwing.MainWindow(), WM::PAINT), 1);
}

}  // namespace
}  // namespace shelltest
