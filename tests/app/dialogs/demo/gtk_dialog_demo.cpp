// marevia-dialogs-demo: one dialog on the GTK back-end, for screenshots and
// scripted clicks until the saver's configuration mode is wired.
#include "dialog_demo.h"
#include "platform/linux/gtk/font_caches.h"
#include "platform/linux/gtk/gtk_dialog.h"

int main(int argc, char** argv) {
  int result = 0;
  {
    linuxos::GtkDialogHost host;
    result = dialog_demo::Run(host, argc, argv);
  }
  // The leak check at exit then sees only what is ours.
  if (linuxos::kReleaseFontCachesAtExit) linuxos::ReleaseFontCaches();
  return result;
}
