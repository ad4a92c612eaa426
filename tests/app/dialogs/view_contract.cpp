/*
 * Runs a fixed series of control operations on two real dialogs through whatever host it is given,
 * and checks the values read back. Each series is a function handed to a Probe, which calls it
 * while the dialog initialises and then closes the dialog. The host's return value shows that the
 * close code came through, and the probe's counter shows that changes made by the procedure raised
 * no notifications. Failed lookups of a template, control or string are checked too.
 */
#include "view_contract.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_dialog.h"
#include "resources/dialogs.h"

namespace dialogs_test {

namespace {

class Probe : public os::DialogProcedure {
 public:
  explicit Probe(std::function<void(os::DialogView&)> look) : look_(std::move(look)) {}
  intptr_t HandleDialogMessage(os::DialogView& v, uint32_t message, uintptr_t, intptr_t) override {
    // Messages sent by a control during look_ re-enter this method before it returns, which is how
    // inside_ can be true here.
    if (message != os::DM::INITDIALOG) {
      // The procedure's own changes must not come back as notifications.
      if (inside_ && (message == os::DM::COMMAND || message == os::DM::NOTIFY ||
                      message == os::DM::HSCROLL || message == os::DM::VSCROLL))
        ++echoes;
      return 0;
    }
    inside_ = true;
    look_(v);
    inside_ = false;
    // An arbitrary result that RunDialog has to hand back, distinct from the -1 of a dialog that
    // could not open.
    v.EndDialog(7);
    return 1;
  }
  int echoes = 0;

 private:
  std::function<void(os::DialogView&)> look_;
  bool inside_ = false;
};

}  // namespace

void CheckDialogViewContract(os::DialogHost& host) {
  Probe sound([](os::DialogView& v) {
    v.TrackbarSetTicFreq(1021, 10);
    v.TrackbarSetRange(1021, 0, 100, false);
    v.TrackbarSetPos(1021, 140, true);
    EXPECT_EQ(v.TrackbarGetPos(1021), 100);  // clamped to the range
    v.TrackbarSetPos(1021, 37, true);
    EXPECT_EQ(v.TrackbarGetPos(1021), 37);
    v.TrackbarSetRange(1002, 0, 8, false);
    v.TrackbarSetPos(1002, -3, true);
    EXPECT_EQ(v.TrackbarGetPos(1002), 0);
    EXPECT_EQ(v.ComboGetCurSel(1024), os::CB::ERR);
    EXPECT_EQ(v.ComboAddString(1024, "Surf"), 0);
    // Sorting puts "None" before "Surf", so it also gets index 0 and "Surf" moves to 1. The return
    // value is therefore the place taken, not the count.
    EXPECT_EQ(v.ComboAddString(1024, "None"), 0);  // a sorted list
    v.ComboSetCurSel(1024, 1);
    EXPECT_EQ(v.ComboGetCurSel(1024), 1);
    EXPECT_NE(v.Handle(), 0u);
  });
  EXPECT_EQ(host.RunDialog(2214, 0, sound), 7);
  EXPECT_EQ(sound.echoes, 0);

  Probe display([](os::DialogView& v) {
    EXPECT_EQ(v.GetText(2001), "Monitor %d");
    EXPECT_EQ(v.GetText(2012), "Automatic");
    EXPECT_EQ(v.GetText(2016), "%d by %d, %d bit color");
    EXPECT_EQ(v.GetText(2013), Ansi(resources::FindControl(*resources::FindDialog(201), 2013)->text));
    v.SetText(2002, "Scheda \x92" "9");  // code page 1252 in, the same out
    EXPECT_EQ(v.GetText(2002), "Scheda \x92" "9");
    v.TabInsertItem(2000, 0, "Monitor 1");
    v.TabInsertItem(2000, 1, "Monitor 2");
    EXPECT_EQ(v.TabGetCurSel(2000), 0);
    v.SetCheck(2008, true);
    v.SetCheck(2007, false);
    EXPECT_TRUE(v.IsChecked(2008));
    EXPECT_FALSE(v.IsChecked(2007));
    v.SetCheck(2007, true);
    v.SetCheck(2008, false);
    EXPECT_FALSE(v.IsChecked(2008));
    v.SetCheck(2015, true);
    EXPECT_TRUE(v.IsChecked(2015));
    // The data is attached at the index the add returned, so it lands on the right item whatever
    // the order of the list.
    v.ComboSetItemData(2011, v.ComboAddString(2011, "Automatic"), -1);
    v.ComboSetItemData(2011, v.ComboAddString(2011, "640 by 480, 16 bit color"), 4);
    EXPECT_EQ(v.ComboGetItemData(2011, 0), -1);
    EXPECT_EQ(v.ComboGetItemData(2011, 1), 4);  // not sorted: in order
    // An item is selected first, so that the ERR after the reset shows the selection was cleared
    // too.
    v.ComboSetCurSel(2011, 1);
    v.ComboReset(2011);
    EXPECT_EQ(v.ComboGetCurSel(2011), os::CB::ERR);
    v.Enable(2011, false);
    v.Show(2004, false);
    EXPECT_EQ(v.GetText(4242), "");  // a control the dialog lacks
    EXPECT_FALSE(v.IsChecked(4242));
  });
  EXPECT_EQ(host.RunDialog(201, 0, display), 7);
  EXPECT_EQ(display.echoes, 0);
  EXPECT_EQ(host.RunDialog(4242, 0, display), -1);  // no such template
  EXPECT_EQ(host.LoadDialogString(2212), "Questo screensaver non puo essere visualizzato su questo monitor.");
  // Strings come back in code page 1252, where the typographic apostrophe is the single byte 0x92.
  EXPECT_EQ(host.LoadDialogString(2201).find("nell\x92hardware") != std::string::npos, true);
  EXPECT_EQ(host.LoadDialogString(4242), "");
}

}  // namespace dialogs_test
