// The configuration and sound dialogs through the fake view: what they show
// when they open, what OK and Cancel do to the settings, the live preview.
#include <gtest/gtest.h>

#include <cstring>

#include "app/config_dialog.h"
#include "app/sound_dialog.h"
#include "fake_dialog.h"

namespace {

using dialogs_test::FakeDialogHost;
using dialogs_test::FakeDialogView;
using dialogs_test::FakeRegistry;
using dialogs_test::MessageBoxShown;

class RecordingPreview : public app::SoundPreview {
 public:
  void Init(gfx::WindowHandle window, int32_t volumeLevel, int32_t panLevel) override {
    calls.push_back("Init " + std::to_string(window) + " " + std::to_string(volumeLevel) + " " +
                    std::to_string(panLevel));
  }
  void PlayResource(uint32_t assetId, bool startSilent) override {
    calls.push_back("PlayResource " + std::to_string(assetId) + (startSilent ? " silent" : " loud"));
  }
  void SetSilenced(bool silent) override { calls.push_back(silent ? "Silence" : "Play"); }
  void SetVolumeLevel(int32_t level) override { calls.push_back("Volume " + std::to_string(level)); }
  void SetPanLevel(int32_t level) override { calls.push_back("Pan " + std::to_string(level)); }
  std::vector<std::string> calls;
};

// The application's side: a settings table of the saver's three rows, the
// sound values and a store that LoadSettings and SaveSettings copy from and to.
struct Values {
  // The starting values show the offset between value and trackbar: speed 5 stands at position 4
  // and brightness 3 at position 2.
  int32_t brightness = 3, speed = 5;
  char url[256] = "";
  int32_t volume = 101, balance = 50, mute = 0;
  bool operator==(const Values& o) const {
    // The address is compared as text, so bytes left behind its terminator do not make two equal
    // states differ.
    return brightness == o.brightness && speed == o.speed && std::strcmp(url, o.url) == 0 &&
           volume == o.volume && balance == o.balance && mute == o.mute;
  }
};

class FakeConfigModel : public app::ConfigDialogModel {
 public:
  explicit FakeConfigModel(FakeDialogHost& host) : host_(host) {}
  void LoadSettings() override { ++loads; live = stored; }
  // Each call counts, refused or not. While refusals are queued, the front one is taken off and
  // returned without touching the stored copy; once the queue is empty, the live values are copied
  // and the save succeeds.
  long SaveSettings() override {
    ++saves;
    if (refusals.empty()) {
      stored = live;
      return os::REG_OK;
    }
    const long r = refusals.front();  // the store refused: nothing changed there
    refusals.erase(refusals.begin());
    return r;
  }
  size_t SettingRowCount() override { return 3; }
  // The rows point straight into the live copy, so whatever the dialog writes through them is in
  // memory at once and reaches the stored copy only through SaveSettings. The last field of the
  // first two rows is the id of the trackbar that the tests drag, 1020 for brightness and 1018 for
  // speed.
  app::SettingBinding SettingRow(size_t index) override {
    switch (index) {
      case 0: return {4, &live.brightness, brightnessText, 1020};
      case 1: return {4, &live.speed, speedText, 1018};
      default: return {2, &urlNumber, live.url, 0};
    }
  }
  std::string Url() override { return live.url; }
  os::Registry& Registry() override { return registry; }
  // The sound dialog gets pointers into the live copy as well, so its OK changes memory only, and
  // a later Cancel in the configuration dialog can still undo it.
  app::SoundValues Sound() override { return {&live.volume, &live.balance, &live.mute}; }
  app::SoundPreview& Preview() override { return preview; }
  void ShowDisplaySettings(gfx::WindowHandle parent) override { displayParents.push_back(parent); }

  Values live, stored;
  int loads = 0, saves = 0;
  std::vector<long> refusals;  // the results of the next saves that fail
  FakeRegistry registry;
  RecordingPreview preview;
  std::vector<gfx::WindowHandle> displayParents;

 private:
  FakeDialogHost& host_;
  char brightnessText[256] = "", speedText[256] = "";
  int32_t urlNumber = 0;
};

// The host is declared before the model because the model takes a reference to it on construction.
struct ConfigFixture : ::testing::Test {
  FakeDialogHost host;
  FakeConfigModel model{host};
  intptr_t Run() { return app::RunConfigurationDialog(host, model, 0x77); }
};

TEST_F(ConfigFixture, OpensWithTrackbarsAtValueMinusOneAndSavesAtOnce) {
  // Control 1 is OK and ends the run with result 1; PressCancel ends it with 2.
  host.Script(106, [&](FakeDialogView& v) {
    EXPECT_EQ(model.saves, 1);  // written before the user does anything
    EXPECT_EQ(v.Control(1018).minimum, 0);
    EXPECT_EQ(v.Control(1018).maximum, 8);
    EXPECT_EQ(v.Control(1020).maximum, 8);
    EXPECT_EQ(v.Control(1018).position, 4);
    EXPECT_EQ(v.Control(1020).position, 2);
    v.Click(1);
  });
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].parent, 0x77u);
  EXPECT_TRUE(host.runs[0].missingIds.empty());
}

TEST_F(ConfigFixture, TrackbarPositionsAndStoredValues) {
  struct Case { int32_t stored; int32_t shown; int32_t moveTo; int32_t saved; };
  const Case cases[] = {
      {5, 4, 0, 1}, {5, 4, 8, 9}, {1, 0, 3, 4}, {9, 8, 8, 9},
      {20, 8, -1, 9},  // out of range: the trackbar shows the end, OK stores 9
      {0, 0, -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The dialog opens from the live values without loading first, so setting them here is enough
    // for each row.
    model.live.speed = model.live.brightness = c.stored;
    host.Script(106, [&](FakeDialogView& v) {
      EXPECT_EQ(v.Control(1018).position, c.shown);
      EXPECT_EQ(v.Control(1020).position, c.shown);
      // A negative target leaves the trackbars alone, which shows what OK does to a value out of
      // range: 20 opens at the end position 8 and is saved as 9, and 0 opens at position 0 and is
      // saved as 1.
      if (c.moveTo >= 0) {
        v.DragTrackbar(1018, c.moveTo);
        v.DragTrackbar(1020, c.moveTo);
      }
      EXPECT_EQ(model.live.speed, c.stored);  // moving changes nothing before OK
      v.Click(1);
    });
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(model.stored.speed, c.saved);
    EXPECT_EQ(model.stored.brightness, c.saved);
  }
}

TEST_F(ConfigFixture, CancelReloadsAndUndoesTheSoundDialog) {
  const Values before = model.live;
  // The inner dialog's script has to be registered before the run, because the click on 1007 opens
  // that dialog while the outer script is still going.
  host.Script(2214, [&](FakeDialogView& v) {
    v.DragTrackbar(1021, 100);
    v.DragTrackbar(1002, 100);
    v.ChooseItem(1024, 0);
    v.Click(1);
  });
  host.Script(106, [&](FakeDialogView& v) {
    v.DragTrackbar(1018, 0);
    v.Click(1007);
    // The volume trackbar runs downwards, so the stored value is 101 minus the position: 101 - 100
    // = 1. Balance is the position plus one, and the list's first entry, "None", sets mute to 1.
    EXPECT_EQ(model.live.volume, 1);  // confirmed in the sound dialog, in memory
    EXPECT_EQ(model.live.balance, 101);
    EXPECT_EQ(model.live.mute, 1);
    v.PressCancel();
  });
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(model.loads, 1);
  EXPECT_EQ(model.saves, 1);  // the opening save only
  // The reload brings back the old sound values because the save at opening had already put them
  // in the stored copy.
  EXPECT_TRUE(model.live == before);
  EXPECT_TRUE(model.stored == before);
  // The sound dialog's run stands first in the list, although the configuration dialog was opened
  // earlier.
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].templateId, 2214u);
  EXPECT_EQ(host.runs[0].parent, 0x1000u);  // owned by the configuration dialog
}

TEST_F(ConfigFixture, OkSavesTheSoundDialogValues) {
  host.Script(2214, [&](FakeDialogView& v) {
    v.DragTrackbar(1021, 30);
    v.Click(1);
  });
  host.Script(106, [&](FakeDialogView& v) {
    v.Click(1007);
    v.Click(1);
  });
  EXPECT_EQ(Run(), 1);
  // One save when the dialog opens and one at OK; the sound dialog adds none. Position 30 gives
  // the volume 101 - 30 = 71.
  EXPECT_EQ(model.saves, 2);
  EXPECT_EQ(model.stored.volume, 71);
}

// A refused save at OK is told in a message box, with its reason, and the
// dialog stays open with the user's values: OK again saves them, Cancel
// leaves without them.
TEST_F(ConfigFixture, RefusedSaveAtOkIsToldAndKeepsTheDialogOpen) {
  struct Case {
    long refusal;
    uint32_t reason;  // the dialog string that says why
    const char* number;  // shown with the general reason, or null
  };
  const Case cases[] = {
      {os::REG_ACCESS_DENIED, 2221, nullptr},   {os::REG_DISK_FULL, 2222, nullptr},
      {39, 2222, nullptr},                      {os::REG_NOT_A_FILE, 2223, nullptr},
      {os::REG_FILE_TOO_LARGE, 2224, nullptr},  {os::REG_FILE_EXISTS, 2225, nullptr},
      {1021, 2226, " 1021."},  // ERROR_KEY_DELETED: no words of its own
  };
  for (const Case& c : cases) {
    for (bool retry : {true, false}) {
      SCOPED_TRACE(std::to_string(c.refusal) + (retry ? " retry" : " cancel"));
      // A fresh host and model for each pass keep message boxes, queued refusals and stored values
      // from leaking into the next.
      FakeDialogHost h;
      FakeConfigModel m(h);
      bool stillOpen = false;
      h.Script(106, [&](FakeDialogView& v) {
        // Queued only now, when the dialog is open: set before the run, the refusal would be used
        // up by the save at opening and OK would succeed.
        m.refusals = {c.refusal};
        v.DragTrackbar(1018, 8);
        v.Click(1);
        // A failed ASSERT leaves only this lambda, not the test, so the flag set further down also
        // proves that the script got past this point.
        ASSERT_EQ(v.MessageBoxes().size(), 1u);
        const MessageBoxShown& box = v.MessageBoxes()[0];
        EXPECT_EQ(box.caption, "Marevia 3D Screensaver");
        EXPECT_EQ(box.flags, os::MB::ICONWARNING);
        EXPECT_EQ(box.text.find(h.LoadDialogString(2220)), 0u) << box.text;
        const std::string reason = h.LoadDialogString(c.reason) + (c.number ? c.number : "");
        // The reason has to start on a line of its own, after the general text that opens the
        // message.
        EXPECT_NE(box.text.find("\n" + reason), std::string::npos) << box.text;
        EXPECT_EQ(v.Control(1018).position, 8);  // what the user set is still there
        stillOpen = true;
        if (retry)
          v.Click(1);
        else
          v.PressCancel();
      });
      EXPECT_EQ(app::RunConfigurationDialog(h, m, 0), retry ? 1 : 2);
      EXPECT_TRUE(stillOpen);
      // The retry finds the queue empty and saves position 8 as 9. Cancel leaves the 5 that the
      // save at opening wrote.
      EXPECT_EQ(m.stored.speed, retry ? 9 : 5);
    }
  }
}

TEST_F(ConfigFixture, DisplaySettingsButtonIsOwnedByTheDialog) {
  host.Script(106, [&](FakeDialogView& v) {
    v.Click(1006);
    v.Click(1);
  });
  Run();
  ASSERT_EQ(model.displayParents.size(), 1u);
  EXPECT_EQ(model.displayParents[0], 0x1000u);
}

// The web-site button: registered browser command, the shell's "open", or
// nothing at all for an address that is not a plain http(s) address.
TEST_F(ConfigFixture, WebSiteButton) {
  struct Case {
    const char* url;
    const char* command;  // registered browser command, null: none
    bool processStarts;
    const char* expectedProcess;  // null: none
    const char* expectedShellOpen;
  };
  const Case cases[] = {
      {"http://www.example.com/", "\"C:\\Browser\\b.exe\" -url \"%1\"", true,
       "\"C:\\Browser\\b.exe\" -url \"http://www.example.com/\"", nullptr},
      {"https://example.com/a?b=c", "C:\\b.exe", true, "C:\\b.exe https://example.com/a?b=c", nullptr},
      {"http://x.it", nullptr, true, nullptr, "http://x.it"},
      {"http://x.it", "C:\\b.exe \"%1\"", false, nullptr, "http://x.it"},
      {"", "C:\\b.exe \"%1\"", true, nullptr, nullptr},
      {"http://x.it\" & calc", "C:\\b.exe \"%1\"", true, nullptr, nullptr},
      {"file:///C:/Windows/system32/calc.exe", nullptr, true, nullptr, nullptr},
      {"http://a b", "C:\\b.exe", true, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    FakeDialogHost h;
    FakeConfigModel m(h);
    std::strcpy(m.live.url, c.url);
    if (c.command)
      m.registry.SetString(os::RegRoot::ClassesRoot, "http\\shell\\open\\command", "", c.command);
    // A start that fails is not listed among the processes, so the row with a registered command
    // and a failing start expects no process and one shell open. Rows with a refused address
    // expect neither, whether or not a command is registered.
    h.processStarts = c.processStarts;
    h.Script(106, [&](FakeDialogView& v) {
      // The notification code travels in the high half of the parameter; if this message counted
      // as a click, the address would be opened twice and the counts below would fail.
      v.Send(os::DM::COMMAND, os::MakeCommand(1019, 5), 0);  // not BN_CLICKED: ignored
      v.Click(1019);
      v.Click(1);
    });
    app::RunConfigurationDialog(h, m, 0);
    EXPECT_EQ(h.processes.size(), c.expectedProcess ? 1u : 0u);
    if (c.expectedProcess && !h.processes.empty()) {
      EXPECT_EQ(h.processes[0], c.expectedProcess);
    }
    EXPECT_EQ(h.shellOpens.size(), c.expectedShellOpen ? 1u : 0u);
    if (c.expectedShellOpen && !h.shellOpens.empty()) {
      EXPECT_EQ(h.shellOpens[0], c.expectedShellOpen);
    }
  }
}

// Runs the sound dialog without the configuration model: the dialog writes through pointers to the
// fixture's own three values, so a test reads the result directly from them.
struct SoundFixture : ::testing::Test {
  FakeDialogHost host;
  RecordingPreview preview;
  int32_t volume = 101, balance = 50, mute = 0;
  intptr_t Run() { return app::RunSoundDialog(host, 0x55, {&volume, &balance, &mute}, preview); }
};

TEST_F(SoundFixture, OpensWithTheDefaultsAndPlays) {
  host.Script(2214, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Control(1021).position, 0);  // top: loudest
    EXPECT_EQ(v.Control(1021).maximum, 100);
    EXPECT_EQ(v.Control(1021).ticFrequency, 10);
    EXPECT_EQ(v.Control(1002).position, 49);
    EXPECT_EQ(v.Control(1002).maximum, 100);
    EXPECT_EQ(v.Items(1024), (std::vector<std::string>{"None", "Surf"}));
    EXPECT_EQ(v.SelectedItem(1024), "Surf");
    // The order matters: the level and pan are set first, the sound starts silent, and only then
    // is it made audible. Volume 101 gives level 100 and balance 50 gives pan 49.
    EXPECT_EQ(preview.calls,
              (std::vector<std::string>{"Init " + std::to_string(v.Handle()) + " 100 49",
                                        "PlayResource 145 silent", "Play"}));
    v.Click(1);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(volume, 101);
  EXPECT_EQ(balance, 50);
  EXPECT_EQ(mute, 0);
  EXPECT_EQ(preview.calls.back(), "Silence");  // the preview ends with the dialog
  EXPECT_TRUE(host.runs[0].missingIds.empty());
}

TEST_F(SoundFixture, MutedOpensSilentAndSurfPlaysIt) {
  // A stored value other than 0 or 1 shows "None" too, and stays silent with it.
  for (int32_t stored : {1, 2}) {
    SCOPED_TRACE(stored);
    mute = stored;
    // The recorder outlives each pass, so the calls of the previous one are dropped first.
    preview.calls.clear();
    host.Script(2214, [&](FakeDialogView& v) {
      EXPECT_EQ(v.SelectedItem(1024), "None");
      EXPECT_EQ(preview.calls.back(), "Silence");
      v.ChooseItem(1024, 1);
      EXPECT_EQ(preview.calls.back(), "Play");
      v.ChooseItem(1024, 0);
      EXPECT_EQ(preview.calls.back(), "Silence");
      v.ChooseItem(1024, 1);
      v.Click(1);
    });
    Run();
    // Choosing "Surf" writes 0, whatever nonzero value was stored before.
    EXPECT_EQ(mute, 0);
  }
}

TEST_F(SoundFixture, TrackbarsDriveThePreviewAndOkStoresTheEnds) {
  host.Script(2214, [&](FakeDialogView& v) {
    // Drops the calls made at opening, so that the exact list below holds only what the drags
    // cause.
    preview.calls.clear();
    v.DragTrackbar(1021, 100);
    v.DragTrackbar(1002, 100);
    v.DragTrackbar(1002, 0);
    // Each drag reaches the preview twice. The volume level is 100 minus the position, so the
    // bottom of the trackbar gives 0, while pan is the position itself.
    EXPECT_EQ(preview.calls, (std::vector<std::string>{"Volume 0", "Volume 0", "Pan 100", "Pan 100",
                                                       "Pan 0", "Pan 0"}));
    v.DragTrackbar(1002, 100);
    v.Click(1);
  });
  Run();
  // The stored ranges start at 1, not 0: the lowest volume is kept as 101 - 100 = 1 and the
  // rightmost balance as 100 + 1 = 101.
  EXPECT_EQ(volume, 1);
  EXPECT_EQ(balance, 101);
}

TEST_F(SoundFixture, CancelKeepsTheValuesWhileThePreviewFollowed) {
  host.Script(2214, [&](FakeDialogView& v) {
    v.DragTrackbar(1021, 60);
    v.DragTrackbar(1002, 10);
    v.ChooseItem(1024, 0);
    v.PressCancel();
  });
  EXPECT_EQ(Run(), 2);
  EXPECT_EQ(volume, 101);
  EXPECT_EQ(balance, 50);
  EXPECT_EQ(mute, 0);
  // Position 60 gives level 100 - 60 = 40. The preview follows the drag at once, while the three
  // values change only at OK.
  EXPECT_NE(std::find(preview.calls.begin(), preview.calls.end(), "Volume 40"), preview.calls.end());
  EXPECT_NE(std::find(preview.calls.begin(), preview.calls.end(), "Pan 10"), preview.calls.end());
}

TEST_F(SoundFixture, MessageResults) {
  // The volume trackbar's message is handled, the balance one is not: the
  // dialog manager's default handling of WM_HSCROLL stays in place.
  host.Script(2214, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Send(os::DM::VSCROLL, os::TB::THUMBTRACK, 1021), 1);
    EXPECT_EQ(v.Send(os::DM::HSCROLL, os::TB::THUMBTRACK, 1002), 0);
    EXPECT_EQ(v.Send(os::DM::COMMAND, os::MakeCommand(1024, os::CBN::SELCHANGE), 0), 1);
    // A message the dialog does not act on returns 0, which leaves it to the default handling.
    EXPECT_EQ(v.Send(0x0200, 0, 0), 0);
  });
  Run();
}

}  // namespace
