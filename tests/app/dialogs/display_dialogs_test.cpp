// The display-settings dialogs 200 and 201 through the fake view.
#include <gtest/gtest.h>

#include "fake_dialog.h"
#include "shell/display_dialogs.h"

namespace {

using dialogs_test::Ansi;
using dialogs_test::FakeDialogHost;
using dialogs_test::FakeDialogView;
using shell::AdapterCaps;
using shell::ScreenChoices;

// The expected list texts show how a format becomes a depth: X8R8G8B8, A8R8G8B8 and R8G8B8 read as
// 32 bit, R5G6B5 and X1R5G5B5 as 16 bit.
constexpr uint32_t X8R8G8B8 = 22, R5G6B5 = 23, A8R8G8B8 = 21, R8G8B8 = 20, X1R5G5B5 = 24;
// The flags are positional. The cases of AdapterStates give their order: hardware present,
// hardware compatible, software present, software compatible.
constexpr AdapterCaps kHal{true, true, true, true};

// adapter is an index into FakeDisplayModel::adapters, or -1 for a monitor that belongs to none.
struct Monitor { std::string name; bool handle; int32_t adapter; };
struct Adapter { AdapterCaps caps; ScreenChoices choices; std::vector<shell::ModeChoice> modes; };

// Keeps the settings in plain vectors that a test fills before Run() and inspects during and after
// the dialog. Lookups go through at(), so a dialog that passes on the -1 of a monitor without
// adapter gets an out_of_range exception instead of stray data.
class FakeDisplayModel : public shell::DisplaySettingsModel {
 public:
  uint32_t MonitorCount() override { return static_cast<uint32_t>(monitors.size()); }
  uint32_t AdapterCount() override { return static_cast<uint32_t>(adapters.size()); }
  std::string MonitorAdapterName(uint32_t m) override { return monitors.at(m).name; }
  bool MonitorHasHandle(uint32_t m) override { return monitors.at(m).handle; }
  int32_t AdapterOfMonitor(uint32_t m) override { return monitors.at(m).adapter; }
  AdapterCaps Caps(uint32_t a) override { return adapters.at(a).caps; }
  ScreenChoices Choices(uint32_t a) override { return adapters.at(a).choices; }
  // Overwrites the stored choices at once, so a script can check the effect of a click while the
  // dialog is still open.
  void SetChoices(uint32_t a, const ScreenChoices& c) override { adapters.at(a).choices = c; }
  uint32_t ModeCount(uint32_t a) override { return static_cast<uint32_t>(adapters.at(a).modes.size()); }
  shell::ModeChoice Mode(uint32_t a, uint32_t i) override { return adapters.at(a).modes.at(i); }
  int32_t AllScreensSame() override { return allScreensSame; }
  void SetAllScreensSame(int32_t v) override { allScreensSame = v; }

  std::vector<Monitor> monitors;
  std::vector<Adapter> adapters;
  int32_t allScreensSame = 0;
};

// Two sizes occur twice with different formats, so a lookup by width and height alone would find
// the wrong entry.
const std::vector<shell::ModeChoice> kModes = {
    {640, 480, X8R8G8B8}, {640, 480, R5G6B5}, {1024, 768, A8R8G8B8}, {800, 600, R8G8B8}, {800, 600, X1R5G5B5}};

std::string S(uint32_t id) { return Ansi(resources::FindDialogString(id)); }

struct DisplayFixture : ::testing::Test {
  FakeDialogHost host;
  FakeDisplayModel model;
  // The second adapter has a single mode, so its list (2 entries with "Automatic") can't be
  // mistaken for the first one's (6 entries) after a tab change.
  void TwoAdapters() {
    model.monitors = {{"Radeon", true, 0}, {"GeForce", true, 1}};
    model.adapters = {{kHal, {}, kModes}, {kHal, {}, {{1280, 1024, X8R8G8B8}}}};
  }
  // The parent handle 0x99 is arbitrary; the first test checks that it reaches the host. The
  // result is 1 when a script clicks button 1 and 2 when it cancels.
  intptr_t Run() { return shell::ShowDisplaySettings(host, model, 0x99); }
};

// The number of adapters picks the template here: two monitors on one adapter still get dialog
// 200, without tabs.
TEST_F(DisplayFixture, OneAdapterShowsDialog200OnMonitorRecordZero) {
  // One adapter driving two monitors.
  model.monitors = {{"Radeon", true, 0}, {"Radeon", true, 0}};
  model.adapters = {{kHal, {}, kModes}};
  host.Script(200, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Control(2002).text, "Radeon");
    EXPECT_EQ(v.Control(2003).text, S(2210));
    v.Click(2005);
    v.Click(1);
  });
  EXPECT_EQ(Run(), 1);
  ASSERT_EQ(host.runs.size(), 1u);
  EXPECT_EQ(host.runs[0].templateId, 200u);
  EXPECT_EQ(host.runs[0].parent, 0x99u);
  // The click on 2005 must outlast the closing with button 1.
  EXPECT_TRUE(model.adapters[0].choices.disableHardware);
  // Dialog 200 lacks the tabs and their label format, the monitor usage and
  // the dual-monitor box, nothing else.
  for (int32_t id : host.runs[0].missingIds) EXPECT_TRUE(id == 2000 || id == 2001 || (id >= 2006 && id <= 2008) || id == 2015) << id;
}

TEST_F(DisplayFixture, TabPerMonitorAndTheirPages) {
  TwoAdapters();
  // Neither a window handle nor an adapter: the page can show only the name and the "nothing
  // available" texts.
  model.monitors.push_back({"Nessuno", false, -1});
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Control(2000).tabs, (std::vector<std::string>{"Monitor 1", "Monitor 2", "Monitor 3"}));
    EXPECT_EQ(v.Control(2002).text, "Radeon");
    // "Automatic" plus the five entries of kModes.
    EXPECT_EQ(v.Items(2011).size(), 6u);
    v.SelectTab(1);
    EXPECT_EQ(v.Control(2002).text, "GeForce");
    EXPECT_EQ(v.Items(2011), (std::vector<std::string>{"Automatic", "1280 by 1024, 32 bit color"}));
    v.SelectTab(2);
    EXPECT_EQ(v.Control(2002).text, "Nessuno");
    EXPECT_EQ(v.Control(2003).text, S(2212));
    // Without an adapter even "Automatic" is left out.
    EXPECT_TRUE(v.Items(2011).empty());
    v.Click(2004);
    ASSERT_EQ(v.MessageBoxes().size(), 1u);
    EXPECT_EQ(v.MessageBoxes()[0].text, S(2206));
    EXPECT_EQ(v.MessageBoxes()[0].caption, "Nessuno");
    EXPECT_EQ(v.MessageBoxes()[0].flags, os::MB::ICONINFORMATION);
    v.Click(1);
  });
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(host.runs[0].templateId, 201u);
  // Dialog 201 has every control the code touches, unlike dialog 200 above.
  EXPECT_TRUE(host.runs[0].missingIds.empty());
}

TEST_F(DisplayFixture, ModeListAutomaticFirstAndPreferredSelected) {
  TwoAdapters();
  // The fields are leaveBlack, disableHardware, width, height and format, in that order.
  model.adapters[0].choices = {false, false, 800, 600, R8G8B8};
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Items(2011), (std::vector<std::string>{
                                 "Automatic", "640 by 480, 32 bit color", "640 by 480, 16 bit color",
                                 "1024 by 768, 32 bit color", "800 by 600, 32 bit color",
                                 "800 by 600, 16 bit color"}));
    // The item data is the mode's index in the model, with -1 for "Automatic". Entries are
    // therefore shifted by one: list position 3 carries mode 2.
    EXPECT_EQ(v.Control(2011).items[0].second, -1);
    EXPECT_EQ(v.Control(2011).items[3].second, 2);
    // 800 by 600 in R8G8B8 is mode 3, so position 4. Position 5 has the same size in X1R5G5B5 and
    // must not be taken for it.
    EXPECT_EQ(v.Control(2011).selection, 4);
    // Position 2 carries mode 1, which is 640 by 480 in R5G6B5.
    v.ChooseItem(2011, 2);
    EXPECT_EQ(model.adapters[0].choices, (ScreenChoices{false, false, 640, 480, R5G6B5}));
    v.ChooseItem(2011, 0);
    // "Automatic" is stored as zero width, height and format.
    EXPECT_EQ(model.adapters[0].choices, (ScreenChoices{false, false, 0, 0, 0}));
    v.ChooseItem(2011, 3);
    v.SelectTab(1);
    EXPECT_EQ(v.Control(2011).selection, 0);  // no preference: "Automatic"
    v.SelectTab(0);
    // The page is filled again from the model, so the choice made before leaving the tab comes
    // back.
    EXPECT_EQ(v.Control(2011).selection, 3);
    v.Click(1);
  });
  Run();
  EXPECT_EQ(model.adapters[0].choices, (ScreenChoices{false, false, 1024, 768, A8R8G8B8}));
  // Looking at the second tab without a click must not write a preference for it.
  EXPECT_EQ(model.adapters[1].choices, ScreenChoices{});
}

// 2007 and 2008 are the two radio buttons of the usage choice: 2008 sets leaveBlack and 2007
// clears it. The four mode controls must follow each click without a tab change or a reopened
// dialog.
TEST_F(DisplayFixture, LeaveBlackDisablesTheModeControlsAtOnce) {
  TwoAdapters();
  const int32_t modeControls[] = {2011, 2010, 2009, 2013};
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_TRUE(v.Control(2007).checked);
    v.Click(2008);
    EXPECT_TRUE(model.adapters[0].choices.leaveBlack);
    for (int32_t id : modeControls) EXPECT_FALSE(v.Control(id).enabled) << id;
    v.Click(2007);
    EXPECT_FALSE(model.adapters[0].choices.leaveBlack);
    for (int32_t id : modeControls) EXPECT_TRUE(v.Control(id).enabled) << id;
    // Ends on the black setting, so the check after Run() proves that closing with button 1 keeps
    // it.
    v.Click(2008);
    v.Click(1);
  });
  Run();
  EXPECT_TRUE(model.adapters[0].choices.leaveBlack);
}

// Changes go into the model while the dialog is open, so cancelling has to put back the old
// choices of both adapters, not just those of the visible tab, and the shared allScreensSame value
// as well.
TEST_F(DisplayFixture, CancelRestoresEveryTabAndTheReverseOrder) {
  TwoAdapters();
  model.adapters[1].choices = {true, false, 1280, 1024, X8R8G8B8};
  // A copy, since the script changes the adapters in place.
  const auto before = model.adapters;
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_FALSE(v.Control(2015).checked);
    v.Click(2005);
    v.ChooseItem(2011, 1);
    v.SelectTab(1);
    EXPECT_TRUE(v.Control(2008).checked);
    // This has to come before the next line: the second adapter starts left black, its mode list
    // is disabled, and ChooseItem does nothing on a disabled control.
    v.Click(2007);
    v.ChooseItem(2011, 0);
    v.Click(2015);
    // Proves that the model really was changed before the cancel; otherwise the checks after Run()
    // would pass with nothing restored.
    EXPECT_EQ(model.allScreensSame, 1);
    EXPECT_FALSE(model.adapters[1].choices.leaveBlack);
    v.PressCancel();
  });
  EXPECT_EQ(Run(), 2);
  for (size_t a = 0; a < before.size(); ++a) EXPECT_EQ(model.adapters[a].choices, before[a].choices) << a;
  EXPECT_EQ(model.allScreensSame, 0);
}

// The opposite direction of the test above: the box starts checked from a stored 1, and unchecking
// it must write 0.
TEST_F(DisplayFixture, ReverseOrderBoxShowsAndSetsAllScreensSame) {
  TwoAdapters();
  model.allScreensSame = 1;
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_TRUE(v.Control(2015).checked);
    v.Click(2015);
    v.Click(1);
  });
  Run();
  EXPECT_EQ(model.allScreensSame, 0);
}

// Capability text, the hardware box, the usage choice and the explanation
// box for every adapter state.
TEST_F(DisplayFixture, AdapterStates) {
  // One row gives the input (adapter, caps, disable, leaveBlack) and what the first page must
  // show. capability is the string id of the text in 2003, explanation that of the message box
  // behind button 2004. blackChecked is what the page displays and may differ from the stored
  // leaveBlack.
  struct Case {
    const char* name;
    bool adapter;
    AdapterCaps caps;
    bool disable, leaveBlack;
    uint32_t capability, explanation;
    bool hwEnabled, hwChecked, usable, blackChecked;
  };
  // The hardware box is enabled only when hardware is present and compatible, and its check mark
  // follows disable. Capability 2210 stands for usable hardware, 2211 for software and 2212 for
  // neither. For example {true, true, true, false} with disable set leaves only incompatible
  // software: 2212, explanation 2208, and the page shows "leave black" although leaveBlack is
  // false.
  const Case cases[] = {
      {"hal", true, {true, true, true, true}, false, false, 2210, 2200, true, false, true, false},
      {"hal, left black", true, {true, true, true, true}, false, true, 2210, 2200, true, false, true, true},
      {"hal disabled, sw", true, {true, true, true, true}, true, false, 2211, 2207, true, true, true, false},
      {"hal disabled, incompatible sw", true, {true, true, true, false}, true, false, 2212, 2208, true, true, false, true},
      {"hal disabled, no sw", true, {true, true, false, false}, true, false, 2212, 2209, true, true, false, true},
      {"incompatible hal, sw", true, {true, false, true, true}, false, false, 2211, 2201, false, false, true, false},
      {"incompatible hal and sw", true, {true, false, true, false}, false, false, 2212, 2202, false, false, false, true},
      {"incompatible hal, no sw", true, {true, false, false, false}, false, false, 2212, 2203, false, false, false, true},
      {"no hal, sw", true, {false, false, true, true}, false, false, 2211, 2204, false, false, true, false},
      {"no hal, incompatible sw", true, {false, false, true, false}, false, false, 2212, 2205, false, false, false, true},
      {"nothing", true, {false, false, false, false}, false, false, 2212, 2206, false, false, false, true},
      {"no adapter", false, {}, false, false, 2212, 2206, false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh host and model for each row, so no choice, script or recorded run carries over from
    // the row before.
    FakeDialogHost h;
    FakeDisplayModel m;
    // The second monitor and adapter are there to get dialog 201, the template with the usage
    // buttons. The row under test is always the first tab.
    m.monitors = {{"Scheda", true, c.adapter ? 0 : -1}, {"Altra", true, 1}};
    m.adapters = {{c.caps, {c.leaveBlack, c.disable, 0, 0, 0}, kModes}, {kHal, {}, kModes}};
    h.Script(201, [&](FakeDialogView& v) {
      EXPECT_EQ(v.Control(2003).text, S(c.capability));
      EXPECT_EQ(v.Control(2005).enabled, c.hwEnabled);
      EXPECT_EQ(v.Control(2005).checked, c.hwChecked);
      for (int32_t id : {2006, 2007, 2008}) EXPECT_EQ(v.Control(id).enabled, c.usable) << id;
      EXPECT_EQ(v.Control(2008).checked, c.blackChecked);
      EXPECT_EQ(v.Control(2007).checked, !c.blackChecked);
      EXPECT_EQ(v.Control(2011).enabled, !c.blackChecked);
      // The list is filled for an adapter in any state, even one with no usable device; it is then
      // only disabled.
      EXPECT_EQ(v.Items(2011).empty(), !c.adapter);
      v.Click(2004);
      ASSERT_EQ(v.MessageBoxes().size(), 1u);
      EXPECT_EQ(v.MessageBoxes()[0].text, S(c.explanation));
      EXPECT_EQ(v.MessageBoxes()[0].caption, "Scheda");
      v.Click(1);
    });
    shell::ShowDisplaySettings(h, m, 0);
    // Rows with an unusable adapter show 2008 as checked, but that display state must not leak
    // into the stored choices.
    EXPECT_EQ(m.adapters[0].choices.leaveBlack, c.leaveBlack);  // showing changes nothing
  }
}

// The capability text looks only at the adapter and still reports hardware, while the explanation
// needs the monitor's handle too and falls back to the text for no adapter.
TEST_F(DisplayFixture, MonitorWithoutHandleExplainsAsWithoutAdapter) {
  TwoAdapters();
  model.monitors[0].handle = false;
  host.Script(201, [&](FakeDialogView& v) {
    EXPECT_EQ(v.Control(2003).text, S(2210));
    v.Click(2004);
    EXPECT_EQ(v.MessageBoxes().at(0).text, S(2206));
    v.Click(1);
  });
  Run();
}

// The box changes which device counts, so each click must renew the capability text at once:
// hardware (2210), then software (2211), then hardware again.
TEST_F(DisplayFixture, DisablingHardwareRefillsThePage) {
  TwoAdapters();
  host.Script(201, [&](FakeDialogView& v) {
    v.Click(2005);
    EXPECT_EQ(v.Control(2003).text, S(2211));
    EXPECT_TRUE(v.Control(2005).checked);
    v.Click(2005);
    EXPECT_EQ(v.Control(2003).text, S(2210));
    v.Click(1);
  });
  Run();
  EXPECT_FALSE(model.adapters[0].choices.disableHardware);
}

// Numbers are used up from left to right, one for each %d. With the single number 1, the first %d
// of the third text becomes 1 and the second stays as written.
TEST(DisplayFormats, NumbersOnlyReplaceTheirPlaceholders) {
  EXPECT_EQ(shell::FormatNumbers("%d by %d, %d bit color", {800, 600, 16}), "800 by 600, 16 bit color");
  EXPECT_EQ(shell::FormatNumbers("Monitor %d", {3}), "Monitor 3");
  // A template text that is not the expected format is shown, never interpreted.
  EXPECT_EQ(shell::FormatNumbers("%s %n %d %d", {1}), "%s %n 1 %d");
  // A percent sign at the very end has no letter after it and must come through unchanged.
  EXPECT_EQ(shell::FormatNumbers("100%", {}), "100%");
}

}  // namespace
