// LinuxSaverBase: the message loop's side both Linux SaverOs classes share,
// the display table's monitor calls, strings and the GTK error box.
#include "platform/linux/x11/linux_saver_base.h"

#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/linux/process/ending_signals.h"
#include "resources/strings.h"

namespace linuxos {

void LinuxSaverBase::LowerThreadPriority() {
  // THREAD_PRIORITY_IDLE: the lowest nice value for this thread (threads
  // the GL driver starts later inherit it).
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
}

std::string LinuxSaverBase::SaverString(uint32_t id) {
  const char* s = resources::FindString(id);
  // The text names what Windows lacks; one more line names what is missing
  // here.
  if (id == resources::IDS_ERR_NODIRECT3D && s)
    return std::string(s) + "\nSu questo sistema manca OpenGL 3.3.";
  return s ? s : "";
}

void LinuxSaverBase::ShowGtkErrorMessage(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "marevia", text ? text : "");
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                        GTK_BUTTONS_OK, "%s", text ? text : "");
  gtk_window_set_title(GTK_WINDOW(d), caption ? caption : "");
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  // A signal that ends the saver closes the box, so that the program can end.
  guint watch = g_timeout_add(
      100,
      [](gpointer dialog) -> gboolean {
        if (!EndingSignal()) return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
      },
      d);
  gtk_dialog_run(GTK_DIALOG(d));
  if (!EndingSignal()) g_source_remove(watch);
  gtk_widget_destroy(d);
  while (gtk_events_pending()) gtk_main_iteration();
}

// --- monitors ---------------------------------------------------------------

bool LinuxSaverBase::GetDisplayDevice(uint32_t index, os::DisplayDevice* out) {
  return DisplayDeviceOf(displays_, index, out);
}

gfx::MonitorHandle LinuxSaverBase::MonitorFromRect(const os::Rect& rect, uint32_t flags) {
  return linuxos::MonitorFromRect(displays_, rect, flags);
}

bool LinuxSaverBase::GetMonitorInfo(gfx::MonitorHandle monitor, os::MonitorInfo* out) {
  return MonitorInfoOf(displays_, monitor, out);
}

// --- painting ---------------------------------------------------------------

void LinuxSaverBase::InvalidateRect(gfx::WindowHandle window, const os::Rect*) {
  if (WindowFlags* w = Flags(window)) w->invalid = !w->destroyed;
}

void LinuxSaverBase::UpdateWindow(gfx::WindowHandle window) {
  WindowFlags* w = Flags(window);
  if (w && w->invalid && !w->destroyed) {
    w->invalid = false;
    Dispatch({window, os::WM::PAINT, 0, 0});
  }
}

// --- messages ---------------------------------------------------------------

void LinuxSaverBase::Dispatch(const QueuedMessage& m) {
  if (procedure_)
    procedure_->WindowProc(m.window, m.message, m.wParam, m.lParam);
  else
    DefaultHandling(m.window, m.message, m.wParam, m.lParam);
}

void LinuxSaverBase::WindowGone(gfx::WindowHandle window) {
  WindowFlags* w = Flags(window);
  if (!w || w->destroyed) return;
  w->destroyed = true;
  w->invalid = false;
  messages_.DropTimers(window);
  Dispatch({window, os::WM::DESTROY, 0, 0});
}

void LinuxSaverBase::CheckSignal() {
  if (!EndingSignal() || signalHandled_) return;
  signalHandled_ = true;
  TakeEndingSignal();
  if (onSignal_)
    onSignal_();
  else
    messages_.PostQuit();
}

void LinuxSaverBase::EndAsSignalled() {
  if (!onSignal_ || signalHandled_) return;
  signalHandled_ = true;
  onSignal_();
}

bool LinuxSaverBase::NextMessage(gfx::WindowHandle only, QueuedMessage* out, bool* quit) {
  return messages_.Next(
      only,
      [this](gfx::WindowHandle one) -> gfx::WindowHandle {
        for (gfx::WindowHandle id = NextWindow(0); id; id = NextWindow(id)) {
          WindowFlags* w = Flags(id);
          if (w && w->invalid && !w->destroyed && (!one || id == one)) {
            w->invalid = false;
            return id;
          }
        }
        return 0;
      },
      out, quit);
}

bool LinuxSaverBase::PeekAndDispatch(bool* quit) {
  CheckSignal();
  ReadPendingEvents();
  QueuedMessage m;
  bool q = false;
  if (!NextMessage(0, &m, &q)) {
    if (quit) *quit = false;
    return false;
  }
  if (quit) *quit = q;
  if (!q) Dispatch(m);
  return true;
}

bool LinuxSaverBase::GetAndDispatch(gfx::WindowHandle window) {
  // A signal waits for the frame loop (PeekAndDispatch): ending before the
  // devices exist would leave the ones made afterwards unreleased.
  for (;;) {
    ReadPendingEvents();
    QueuedMessage m;
    bool q = false;
    if (NextMessage(window, &m, &q)) {
      if (q) return false;
      Dispatch(m);
      return true;
    }
    // GetMessage on a window that no longer exists fails.
    const WindowFlags* w = Flags(window);
    if (!w || w->destroyed) return false;
    WaitForEvents(messages_.WaitMs(50));
  }
}

void LinuxSaverBase::Sleep(uint32_t milliseconds) {
  Flush();
  timespec t{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR && !EndingSignal()) {
  }
}

}  // namespace linuxos
