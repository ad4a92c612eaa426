// What every back-end's dialog view must do like Win32's controls, checked
// on the real dialogs: a procedure that works the controls once while the
// dialog opens and closes it.
#pragma once
#include "os/dialog_view.h"

namespace dialogs_test {

// Runs dialogs 2214 and 201 on host; failures are reported through gtest.
void CheckDialogViewContract(os::DialogHost& host);

}  // namespace dialogs_test
