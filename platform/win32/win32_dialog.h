// Win32 back-end of the dialog seam (os/dialog_view.h): DialogBoxParamA on
// the templates of the program's resources, controls through
// SendDlgItemMessageA, the browser through CreateProcessA and ShellExecuteA.
// Pairs with the generated dialogs.rc that resources/marevia.rc includes.
#pragma once
#include <cstdint>

#include "os/dialog_view.h"

namespace win32 {

class Win32DialogHost : public os::DialogHost {
 public:
  explicit Win32DialogHost(uintptr_t instance) : instance_(instance) {}
  intptr_t RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                     os::DialogProcedure& procedure) override;
  std::string LoadDialogString(uint32_t id) override;
  bool CreateProcessFromCommandLine(const char* commandLine) override;
  void ShellOpenUrl(const char* url) override;

 private:
  uintptr_t instance_;
};

}  // namespace win32
