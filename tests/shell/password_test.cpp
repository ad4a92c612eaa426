// Ending on input with and without the 95/98 family's password check; the
// password change mode.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

namespace WM = os::WM;

// Checks when input has to pass the system's password dialog before it may end the saver. Start
// prepares full screen on two monitors with the system family and the stored flag a test asks for.
// During Execute, input posted from the sleep callback either ends the run at once or releases the
// devices and opens the dialog. A refused password then builds the same units again, and an
// accepted one ends the run. The fake system scripts the answers and counts how often the verifier
// was loaded, asked and freed.
class Password : public SaverTest {
 protected:
  // Full on two monitors on the 95/98 family; usePassword: the stored flag (absent if < 0).
  void Start(bool win9x, int usePassword) {
    Configure("m.scr /s", 2);
    os.win9x = win9x;
    // Written before Startup, so that the saver finds the flag when it starts. A negative argument
    // leaves the value out, which is a different case from a stored 0.
    if (usePassword >= 0) registry.PutDword("Control Panel\\Desktop", "ScreenSaveUsePassword", uint32_t(usePassword));
    Make();
    ASSERT_EQ(saver->Startup(), S_OK);
  }
};

TEST_F(Password, WithoutAVerifierInputEndsAtOnce) {
  struct Case {
    bool win9x;
    int usePassword;
    bool libraries = true;  // false: a system without them (Linux)
  };
  // Each case takes away one condition for asking: the system family, the flag set to 0, the flag
  // missing, and the libraries. One missing condition is enough for the verifier never to be
  // loaded.
  for (const Case& c : {Case{false, 1}, Case{true, 0}, Case{true, -1}, Case{true, 1, false}}) {
    Rig r;
    r.Configure("m.scr /s");
    r.os.win9x = c.win9x;
    r.os.passwordLibraries = c.libraries;
    if (c.usePassword >= 0)
      r.registry.PutDword("Control Panel\\Desktop", "ScreenSaveUsePassword", uint32_t(c.usePassword));
    r.Make();
    r.saver->Startup();
    r.os.onSleep = [&](int n) {
      if (n == 2) r.os.Post(1000, WM::KEYDOWN, 'A');
    };
    // Stops the run should the key fail to end it; the count of sleeps below tells the two apart.
    r.os.sleepLimit = 50;
    r.saver->Execute();
    EXPECT_EQ(r.os.verifierLoaded, 0) << c.win9x << c.usePassword;
    EXPECT_EQ(r.os.verifications, 0);
    EXPECT_EQ(r.os.sleeps, 2);  // ended by the key, not by the limit
  }
}

TEST_F(Password, ARefusedPasswordBringsTheSameUnitsBackAndAnAcceptedOneEnds) {
  Start(true, 1);
  // The answers are used in order: the key at sleep 2 is refused, the click at sleep 5 accepted.
  os.passwordAnswers = {false, true};
  int erased = -1, cursorHidden = -1;
  os.whileVerifying = [&] {
    // The dialog is up: further input is ignored, the cursor shows, windows erase.
    os.Send(1000, WM::KEYDOWN, 'B');
    // The devices are already released while the dialog is up, so the answer is 0 and the system
    // erases the windows. While frames run it is 1.
    erased = int(os.Send(1000, WM::ERASEBKGND));
    cursorHidden = int(os.Send(1000, WM::SETCURSOR));
  };
  std::vector<std::string> hooksAtRefusal;
  size_t creationsAfterRefusal = 0;
  os.sleepLimit = 40;
  os.onSleep = [&](int n) {
    if (n == 2) os.Post(1000, WM::KEYDOWN, 'A');
    // The key posted at sleep 2 is handled after frame 2, so by sleep 3 the refusal is complete
    // and no new frame has added hooks.
    if (n == 3) {
      hooksAtRefusal = saver->hooks;
      creationsAfterRefusal = graphics.creations.size();
      // Five small movements after the dialog do not end it.
      for (int i = 0; i < 5; ++i) os.Post(1000, WM::MOUSEMOVE, 0, fakes::FakeOs::Point(int16_t(i), 1));
    }
    if (n == 5) os.Post(1001, WM::LBUTTONDOWN);
  };
  saver->Execute();

  EXPECT_EQ(os.verifierLoaded, 1);
  EXPECT_EQ(os.verifications, 2);
  EXPECT_EQ(erased, 0);
  EXPECT_EQ(cursorHidden, 0);
  const std::vector<std::string> release = {"OnUnitSelected(0)", "OnDeviceLost",
                                            "OnDeviceDestroyed", "OnUnitSelected(1)",
                                            "OnDeviceLost",      "OnDeviceDestroyed",
                                            "OnUnitSelected(0)", "OnDeviceCreated",
                                            "OnDeviceReset",     "OnUnitSelected(1)",
                                            "OnDeviceCreated",   "OnDeviceReset"};
  ASSERT_GE(hooksAtRefusal.size(), 12u);
  // The last 12 hooks are the whole exchange: both units released in turn, then both created and
  // reset. LoadSettings and PrepareScene do not appear, so the scene outlives a refusal.
  EXPECT_EQ(std::vector<std::string>(hooksAtRefusal.end() - 12, hooksAtRefusal.end()), release);
  EXPECT_EQ(std::count(os.events.begin(), os.events.end(), "RestoreMaximize(1000)"), 2);
  EXPECT_EQ(std::count(os.events.begin(), os.events.end(), "RestoreMaximize(1001)"), 2);
  // The same adapters, types, behaviours and modes again, focus on the main window.
  ASSERT_EQ(creationsAfterRefusal, 4u);
  // Requests 0 and 1 come from the start, 2 and 3 from the return after the refusal, so each pair
  // belongs to one unit.
  for (int i = 0; i < 2; ++i) {
    const fakes::CreateRequest& before = graphics.creations[i];
    const fakes::CreateRequest& again = graphics.creations[2 + i];
    EXPECT_EQ(again.adapter, before.adapter);
    EXPECT_EQ(again.type, before.type);
    EXPECT_EQ(again.behaviour, before.behaviour);
    // The second monitor's device also takes the main window as its focus window, not its own
    // window 1001.
    EXPECT_EQ(again.focus, 1000u);
    EXPECT_EQ(again.params.BackBufferFormat, before.params.BackBufferFormat);
  }
  EXPECT_GE(os.hiddenCursor, 1);
  EXPECT_EQ(os.sleeps, 5);  // the click at frame 5 was accepted and ended the run
  EXPECT_EQ(os.verifierFreed, 1);
  EXPECT_EQ(graphics.LiveDevices(), 0u);
  EXPECT_FALSE(saver->ErrorMode());
}

TEST_F(Password, DevicesThatCannotBeMadeAgainGiveTheCreateError) {
  Start(true, 1);
  os.passwordAnswers = {false};
  os.sleepLimit = 4;
  os.onSleep = [&](int n) {
    if (n == 1) {
      // Set only after the first devices exist, so the results apply to the return: the first unit
      // succeeds and the second fails.
      graphics.createResults = {S_OK, D3DERR_NOTAVAILABLE};
      os.Post(1000, WM::KEYDOWN, 'A');
    }
  };
  saver->Execute();
  EXPECT_TRUE(saver->ErrorMode());
  EXPECT_EQ(saver->ErrorCode(), shell::SAVERERR_CREATE_DEVICE);
  // The first unit had been made again by then; it must be released too when the second one fails.
  EXPECT_EQ(graphics.LiveDevices(), 0u);
}

TEST_F(Password, ASuspendEndsOnlyWithoutAVerifier) {
  Start(true, 1);
  os.sleepLimit = 3;
  os.onSleep = [&](int n) {
    // Without a verifier this message ends full screen at once. Here it must not, or a suspend
    // would be a way around the password.
    if (n == 1) os.Send(1000, WM::POWERBROADCAST, os::PBT_APMSUSPEND);
  };
  saver->Execute();
  EXPECT_EQ(os.quitPosted, 1);  // only the limit's
  EXPECT_EQ(os.sleeps, 3);
}

TEST_F(Password, TheTestWindowNeverAsks) {
  Configure("m.scr /t");
  os.win9x = true;
  registry.PutDword("Control Panel\\Desktop", "ScreenSaveUsePassword", 1);
  os.onSleep = [&](int n) {
    if (n == 1) os.Post(1000, WM::DESTROY);
  };
  RunFor(20);
  // The family and the flag both call for a password, but the mode decides first: the test window
  // does not even load the verifier.
  EXPECT_EQ(os.verifierLoaded, 0);
  EXPECT_EQ(os.sleeps, 1);
}

TEST_F(Password, TheChangeModeHandsOverToTheSystem) {
  Configure("\"C:\\Saver Dir\\m.scr\" /a 9876");
  // The quoted path contains a space, so the mode switch has to be found after the closing quote.
  // No sleeps are allowed for, since this mode runs no frames.
  RunFor(0);
  EXPECT_EQ(saver->Mode(), shell::SaverMode::PasswordChange);
  EXPECT_TRUE(os.windows.empty());
  // The number from the command line is passed on as the window that the system's dialog belongs
  // to.
  EXPECT_NE(std::find(os.events.begin(), os.events.end(), "ChangePassword(SCRSAVE,9876)"),
            os.events.end());

  // A system without the libraries has no saver password to change.
  Rig r;
  r.Configure("m.scr /a 9876");
  r.os.passwordLibraries = false;
  EXPECT_EQ(r.RunFor(0), 0);
  EXPECT_EQ(r.saver->Mode(), shell::SaverMode::PasswordChange);
  for (const std::string& e : r.os.events) EXPECT_EQ(e.find("ChangePassword"), std::string::npos) << e;
}

}  // namespace
}  // namespace shelltest
