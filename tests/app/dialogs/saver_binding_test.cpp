// The configuration dialog on the real application object in Config mode:
// what the user changes in the three dialogs reaches the store at OK, and
// nothing of it at Cancel, though everything was written when it opened.
#include <gtest/gtest.h>

#include "app/config_dialog.h"
#include "app/vivev_screensaver.h"
#include "fake_dialog.h"
#include "tests/fakes/fake_os.h"
#include "tests/fakes/fake_registry.h"
#include "tests/fakes/saver_rig.h"
#include "tests/fakes/scripted_graphics.h"

namespace {

using dialogs_test::FakeDialogView;

const std::string kKey = "Software\\Quillon Software\\Screensavers\\Marevia";

// Runs the saver against fakes for the system, registry, graphics and dialog host. Scripts are
// registered per dialog template and act only once Execute opens that dialog, so each test sets
// them up after Start and before Execute.
class ConfigMode : public ::testing::Test {
 protected:
  // The graphics, the monitors and the parsed command line must be in place before the saver is
  // built and started. A failed ASSERT here leaves only this helper, and the test body still goes
  // on.
  void Start(int monitors) {
    os.graphics = &graphics;
    fakes::AddMonitors(os, graphics, monitors);
    platform.run = shell::ParseCommandLine("marevia.scr /c:5678");
    saver = std::make_unique<app::CVivevScreensaver>(platform);
    ASSERT_EQ(saver->Startup(), S_OK);
  }
  // The user: faster, monitor 1 left black with its first mode chosen, the
  // volume at the bottom; then OK or Cancel in the configuration dialog.
  void ChangeEverything(bool confirm) {
    // This script and the next run nested inside that of dialog 106, whose clicks on 1006 and 1007
    // open dialogs 201 and 2214.
    host.Script(201, [&](FakeDialogView& v) {
      EXPECT_EQ(v.Control(2000).tabs, (std::vector<std::string>{"Monitor 1", "Monitor 2"}));
      EXPECT_EQ(v.Control(2002).text, saver->Monitor(0).adapterName);
      EXPECT_EQ(v.Items(2011).at(0), "Automatic");
      const shell::AdapterRecord* a = saver->Adapter(saver->Monitor(0).adapterIndex);
      ASSERT_NE(a, nullptr);
      // Copied by value, because the adapter records no longer exist once Execute has returned.
      chosen = a->devices[a->currentDevice].modes[0];
      // Item 0 is "Automatic", so the device's modes start at item 1, which is modes[0].
      v.ChooseItem(2011, 1);
      v.Click(2008);
      v.Click(2015);
      v.Click(1);
    });
    host.Script(2214, [&](FakeDialogView& v) {
      EXPECT_EQ(v.Control(1021).position, 0);
      // The slider runs opposite to the stored volume, which is 101 minus the position: position 0
      // stands for 101, and 100 is stored as 1.
      v.DragTrackbar(1021, 100);
      v.Click(1);
    });
    host.Script(106, [&, confirm](FakeDialogView& v) {
      EXPECT_EQ(registry.Dword(kKey, "Dorodur Speed"), 5u);  // written when it opened
      EXPECT_EQ(registry.Dword(kKey + "\\Screen 1", "Leave Black"), 0u);
      EXPECT_EQ(v.Control(1018).position, 4);
      // The stored speed is the position plus one: 4 belongs to the 5 checked above, and 8 is
      // stored as 9.
      v.DragTrackbar(1018, 8);
      v.Click(1006);
      v.Click(1007);
      // Both inner dialogs have been closed with OK by now, so Cancel has to undo changes they
      // already accepted.
      if (confirm) v.Click(1);
      else v.PressCancel();
    });
    EXPECT_EQ(saver->Execute(), 0);
  }

  struct Stored {
    const char* subkey;
    const char* name;
    uint32_t value;
  };
  void ExpectStored(std::initializer_list<Stored> values) {
    for (const Stored& v : values)
      EXPECT_EQ(registry.Dword(kKey + v.subkey, v.name), v.value) << v.subkey << " " << v.name;
  }

  shell::ModeRecord chosen;
  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  fakes::FakeRegistry registry;
  dialogs_test::FakeDialogHost host;
  // Holds plain pointers to the fakes above it. The saver is declared last so that it is destroyed
  // before them.
  shell::Platform platform{&os, &registry, nullptr, 0, &host};
  std::unique_ptr<app::CVivevScreensaver> saver;
};

TEST_F(ConfigMode, OkStoresWhatTheThreeDialogsChanged) {
  Start(2);
  ChangeEverything(true);
  ASSERT_EQ(host.runs.size(), 3u);
  // A run is listed when its dialog closes, so the outer dialog comes last, after the two it
  // opened.
  EXPECT_EQ(host.runs[2].templateId, 106u);
  EXPECT_EQ(host.runs[2].parent, 5678u);  // the window of the command line
  EXPECT_EQ(host.runs[2].result, 1);
  // Automatic is stored as width 0, so a nonzero width shows that the comparison below tells a
  // chosen mode from the default.
  EXPECT_NE(chosen.width, 0u);
  ExpectStored({{"", "Dorodur Speed", 9},
                {"", "Caustic Lighting", 3},
                {"", "Dorodur Sound", 1},
                {"", "AllScreensSame", 1},
                {"\\Screen 1", "Leave Black", 1},
                {"\\Screen 2", "Leave Black", 0},
                {"\\Screen 1", "Width", chosen.width},
                {"\\Screen 1", "Height", chosen.height},
                {"\\Screen 1", "Format", uint32_t(chosen.format)}});
}

TEST_F(ConfigMode, CancelKeepsTheStoreAndTheRecordsAsTheyWere) {
  Start(2);
  ChangeEverything(false);
  EXPECT_EQ(host.runs.back().result, 2);
  ExpectStored({{"", "Dorodur Speed", 5},
                {"", "Dorodur Sound", 101},
                {"", "Sound Balance", 50},
                {"", "Mute", 0},
                {"", "AllScreensSame", 0},
                {"\\Screen 1", "Leave Black", 0},
                {"\\Screen 1", "Width", 0}});
  // Reloaded in memory too (the adapter records are gone with Execute).
  EXPECT_EQ(saver->Settings().rows[1].number, 5);
  EXPECT_EQ(saver->Sound().volume, 101);
  EXPECT_EQ(saver->AllScreensSame(), 0);
}

// The same button 1006 that opens dialog 201 with two monitors opens dialog 200 with one.
TEST_F(ConfigMode, OneAdapterOpensDialog200) {
  Start(1);
  host.Script(106, [&](FakeDialogView& v) {
    v.Click(1006);
    v.Click(1);
  });
  saver->Execute();
  ASSERT_EQ(host.runs.size(), 2u);
  EXPECT_EQ(host.runs[0].templateId, 200u);
}

// The platform is given no dialog host. Execute still returns 0, so only the direct call, with its
// -1, shows that no dialog ran.
TEST(ConfigModeWithoutDialogs, NothingOpens) {
  fakes::ScriptedGraphics graphics;
  fakes::FakeOs os;
  os.graphics = &graphics;
  fakes::AddMonitors(os, graphics, 1);
  fakes::FakeRegistry registry;
  shell::Platform platform{&os, &registry, nullptr, 0};
  platform.run = shell::ParseCommandLine("marevia.scr /c");
  app::CVivevScreensaver saver(platform);
  ASSERT_EQ(saver.Startup(), S_OK);
  EXPECT_EQ(saver.Execute(), 0);
  EXPECT_EQ(app::RunConfigurationDialog(saver, nullptr, &registry, 0), -1);
}

}  // namespace
