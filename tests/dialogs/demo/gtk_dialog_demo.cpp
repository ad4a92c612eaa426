// marevia-dialogs-demo: one dialog on the GTK back-end, for screenshots and
// scripted clicks until the saver's configuration mode is wired.
#include "dialog_demo.h"
#include "platform/linux/gtk_dialog.h"

int main(int argc, char** argv) {
  linuxos::GtkDialogHost host;
  return dialog_demo::Run(host, argc, argv);
}
