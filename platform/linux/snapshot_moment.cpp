/*
 * Routes SIGINT and SIGTERM to the portable stop request, so the tool ends at its own checks and
 * not in mid-work.
 */
#include "platform/linux/snapshot_moment.h"

#include <signal.h>

#include <cstring>

#include "app/snapshot_options.h"

namespace snapshot {
namespace {
void OnStopSignal(int signal) { app::RequestSnapshotStop(signal); }
}  // namespace

void InstallStopHandlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // Unblocking comes last: a pending signal would otherwise meet the default action and kill the
  // process.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace snapshot
