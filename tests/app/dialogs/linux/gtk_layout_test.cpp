// The GTK dialogs on a real display: every visible control fits the
// rectangle its dialog units give, so nothing is clipped or overlaps.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/gtk/gtk_dialog.h"
#include "resources/dialogs.h"

namespace {

TEST(GtkDialogLayout, EveryControlFitsItsRectangle) {
  int baseX = 0, baseY = 0;
  if (!std::getenv("DISPLAY") || !linuxos::DialogBaseUnits(&baseX, &baseY)) GTEST_SKIP() << "no display";
  EXPECT_GE(baseX, 5);
  EXPECT_GE(baseY, 11);
  for (const resources::DialogTemplate& d : resources::kDialogs) {
    SCOPED_TRACE(d.id);
    const auto fits = linuxos::MeasureDialogLayout(d.id);
    EXPECT_FALSE(fits.empty());
    for (const linuxos::ControlFit& f : fits) {
      SCOPED_TRACE(f.text + " (" + std::to_string(f.id) + ")");
      EXPECT_LE(f.minimumWidth, f.width);
      // A closed drop-down list is as tall as a push button.
      EXPECT_LE(f.minimumHeight, f.dropDown ? (14 * baseY + 4) / 8 + 2 : f.height);
    }
  }
}

}  // namespace

#include "../view_contract.h"

namespace {

TEST(GtkDialogView, BehavesLikeTheControls) {
  int baseX = 0, baseY = 0;
  if (!std::getenv("DISPLAY") || !linuxos::DialogBaseUnits(&baseX, &baseY)) GTEST_SKIP() << "no display";
  linuxos::GtkDialogHost host;
  dialogs_test::CheckDialogViewContract(host);
}

}  // namespace
