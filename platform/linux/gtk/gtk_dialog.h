// GTK 3 back-end of the dialog seam (os/dialog_view.h): modal windows laid
// out from the templates of resources/dialogs.h, dialog units converted with
// the dialog font's base units as Windows does, and user input delivered as
// the Win32 dialog messages. The browser is xdg-open, given the address as
// one argument (never through a shell).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "os/dialog_view.h"

namespace linuxos {

class GtkDialogHost : public os::DialogHost {
 public:
  // The program xdg-open is looked up as; tests put another one first on PATH.
  explicit GtkDialogHost(std::string opener = "xdg-open") : opener_(std::move(opener)) {}
  intptr_t RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                     os::DialogProcedure& procedure) override;
  std::string LoadDialogString(uint32_t id) override;
  bool CreateProcessFromCommandLine(const char* commandLine) override;
  void ShellOpenUrl(const char* url) override;

 private:
  std::string opener_;
};

// How a template's visible controls fit on this display: the rectangle made
// from dialog units and the smallest size the widget accepts (what the layout
// gives it). A widget larger than its rectangle is clipped or overlaps.
struct ControlFit {
  int32_t id;
  std::string text;  // UTF-8
  int x, y, width, height;            // pixels, from dialog units
  int minimumWidth, minimumHeight;    // the widget's
  bool dropDown;                      // height is the open list's, not the box's
};
std::vector<ControlFit> MeasureDialogLayout(uint32_t templateId);

// Dialog base units of the dialog font on this display (Windows' average
// character width and height); 0 when GTK cannot start.
bool DialogBaseUnits(int* baseX, int* baseY);

}  // namespace linuxos
