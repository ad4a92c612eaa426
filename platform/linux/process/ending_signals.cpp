#include "platform/linux/process/ending_signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "diag/log_file.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace linuxos {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t g_signalled = 0;
// Frames the main thread has shown, and how many it had when the signal came:
// a thread that goes on drawing (slowly, at idle priority on a loaded
// machine) gets more time to reach the signal; one that waits in the driver
// does not.
volatile std::sig_atomic_t g_progress = 0;
volatile std::sig_atomic_t g_progressSeen = 0;
volatile std::sig_atomic_t g_secondsWaited = 0;
volatile std::sig_atomic_t g_taken = 0;
struct sigaction g_before[std::size(kEndingSignals)];
bool g_installed = false;

// Ends the process by sig with its default action: from a handler as well as
// from the exit path (every call here is async-signal-safe).
[[noreturn]] void EndBy(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  raise(sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // delivered here when it was blocked
  _exit(128 + sig);                          // a signal a parent set to be ignored
}

void OnEndingSignal(int sig) {
  if (g_signalled) {
    // Asked twice: the user means now.
    diag::WriteArmedLogTail();
    EndBy(g_signalled);
  }
  g_signalled = sig;
  g_progressSeen = g_progress;
  g_secondsWaited = 0;
  alarm(kSecondsToTakeSignal);
}

// The alarm the first signal set: the main thread never got to it, or its
// cleanup hangs. An alarm nobody asked for ends the program as it would have.
void OnOverdue(int sig) {
  if (g_signalled && !g_taken && g_progress != g_progressSeen &&
      g_secondsWaited + int(kSecondsToTakeSignal) < int(kSecondsToFinish)) {
    g_progressSeen = g_progress;
    g_secondsWaited = g_secondsWaited + int(kSecondsToTakeSignal);
    alarm(kSecondsToTakeSignal);
    return;
  }
  diag::WriteArmedLogTail();
  EndBy(g_signalled ? int(g_signalled) : sig);
}

// A reader that went away is the writer's EPIPE, and a file-size limit
// (ulimit -f) the writer's EFBIG, not the end of the saver. A handler rather
// than SIG_IGN: a started browser gets the default back.
void Dropped(int) {}

// At exit, after the log's tail (registered before every static object of
// the program, so it runs after their destructors): an end a signal asked
// for is an end by that signal.
void EndBySignalAtExit() {
  if (!g_signalled) return;
  alarm(0);
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();  // the check exit would have made
#endif
  EndBy(g_signalled);
}

struct RegisterAtExit {
  RegisterAtExit() { std::atexit(EndBySignalAtExit); }
};
RegisterAtExit g_atExit __attribute__((init_priority(101)));

void Handle(int sig, void (*handler)(int), struct sigaction* before) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
  sigaddset(&sa.sa_mask, SIGALRM);
  sigaction(sig, &sa, before);
}

}  // namespace

void InstallEndingSignals() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i)
    Handle(kEndingSignals[i], OnEndingSignal, g_installed ? nullptr : &g_before[i]);
  g_installed = true;
  Handle(SIGALRM, OnOverdue, nullptr);
  Handle(SIGPIPE, Dropped, nullptr);
  Handle(SIGXFSZ, Dropped, nullptr);
  // A parent may hand them down blocked (and one of them already waiting):
  // the daemon's TERM must still reach the program.
  sigset_t ending;
  sigemptyset(&ending);
  for (int s : kEndingSignals) sigaddset(&ending, s);
  sigaddset(&ending, SIGALRM);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

void RestoreEndingSignals() {
  if (!g_installed) return;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &g_before[i], nullptr);
  g_installed = false;
  if (g_signalled) {
    alarm(0);
    const int sig = g_signalled;
    g_signalled = 0;  // ended by the handler it had before, not at exit
    raise(sig);
  }
}

int EndingSignal() { return g_signalled; }

void TakeEndingSignal() {
  if (!g_signalled) return;
  g_taken = 1;
  alarm(kSecondsToFinish);
}

void NoteProgress() { g_progress = g_progress + 1; }

}  // namespace linuxos
