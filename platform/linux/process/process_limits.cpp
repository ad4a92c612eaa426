#include "platform/linux/process/process_limits.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "diag/log_file.h"

namespace linuxos {

namespace {

// Measured with llvmpipe (Mesa 22.3): from 800 MiB to 2.4 GiB of address
// space the driver crashes (SIGSEGV or an abort in LLVM) while it makes the
// context or compiles the scene's programs, in every mode that opens it (the
// configuration dialog looks at the adapter too); from 2.9 GiB it runs. The
// driver is never started below this.
constexpr unsigned long long kDriverAddressSpace = 3ull << 30;
// Below this GLib cannot start the threads GTK and Pango need (it aborts),
// and the program cannot even change the password.
constexpr unsigned long long kMinimumAddressSpace = 512ull << 20;
// Threads (ulimit -u counts every process and thread of the user): besides
// the main one, Pango's font threads (GLib aborts without them) and the
// sound output's; measured, the dialog and the saver with sound run with 2.
// llvmpipe starts one rasteriser per core and waits forever for one it could
// not make: with fewer to spare it gets what is left (0: it draws on the
// calling thread). Measured, the configuration dialog holds two of the
// driver's screens, each with its rasterisers: two threads per rasteriser.
// The drawing modes also start the driver's loader and up to four picture
// decoders, which do without when none can be made, but would take the
// driver's share first; in the dialog GLib's own threads (its main context,
// D-Bus, settings) and the sanitizer's come and go at their own moments, and
// GLib aborts when one cannot be made: the same margin is kept there.
constexpr long kNeededThreads = 4;
constexpr long kOptionalThreads = 5;
constexpr long kThreadsPerRasteriser = 2;
// Descriptors: the X connection, GLib's wake-up pipes, fontconfig's cache
// files, the settings and the log, the sound output. Measured: at 8 GLib can
// abort, at 12 the dialog runs without fonts or its settings modules, from 14
// every mode runs clean; 24 leaves room for what a new version opens.
constexpr rlim_t kMinimumDescriptors = 24;

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

bool IsShortage(const std::system_error& e) {
  const std::error_code c = e.code();
  if (c.category() != std::generic_category() && c.category() != std::system_category()) return false;
  return c.value() == EAGAIN || c.value() == ENOMEM || c.value() == EMFILE || c.value() == ENFILE;
}

std::terminate_handler g_previous = nullptr;

// An exception nobody caught because memory, threads or descriptors ran
// out: one line and an ordinary exit, with the log's tail; anything else
// goes to the handler there was (which names it and aborts).
[[noreturn]] void OnTerminate() {
  if (std::exception_ptr e = std::current_exception()) {
    const char* what = nullptr;
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      what = "marevia: out of memory\n";
    } catch (const std::system_error& s) {
      if (IsShortage(s)) what = "marevia: out of memory, threads or file descriptors\n";
    } catch (...) {
    }
    if (what) {
      Say(what);
      diag::WriteArmedLogTail();
      std::_Exit(kOutOfResourcesStatus);
    }
  }
  if (g_previous) g_previous();
  std::abort();
}

// Before the log and every other static object of the program: reading the
// settings for the log's path already allocates.
struct InstallTerminateHandler {
  InstallTerminateHandler() { g_previous = std::set_terminate(OnTerminate); }
};
InstallTerminateHandler g_install __attribute__((init_priority(101)));

std::string Mib(unsigned long long bytes) { return std::to_string(bytes >> 20) + " MiB"; }


// Whether this process may exceed RLIMIT_NPROC anyway (root, or
// CAP_SYS_RESOURCE / CAP_SYS_ADMIN in effect).
bool ProcessLimitApplies() {
  if (geteuid() == 0) return false;
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return true;
  char line[256];
  unsigned long long caps = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "CapEff: %llx", &caps) == 1) break;
  std::fclose(f);
  return !(caps & ((1ull << 24) | (1ull << 21)));
}

// The processes and threads the user (real uid) runs now, this one included.
long TasksOfUser() {
  DIR* proc = opendir("/proc");
  if (!proc) return 1;
  const unsigned long uid = getuid();
  long tasks = 0;
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + e->d_name + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) continue;
    char line[256];
    unsigned long real = ~0ul;
    long threads = 0;
    while (std::fgets(line, sizeof line, f)) {
      std::sscanf(line, "Uid: %lu", &real);
      if (std::sscanf(line, "Threads: %ld", &threads) == 1) break;
    }
    std::fclose(f);
    if (real == uid) tasks += threads;
  }
  closedir(proc);
  return std::max(tasks, 1l);
}
}  // namespace

bool CheckProcessLimits(bool driver, std::string* error) {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    // The soft limit is ours to raise up to the hard one (kept within what
    // select() users among the libraries can take).
    const rlim_t wanted = files.rlim_max == RLIM_INFINITY ? 1024 : std::min<rlim_t>(files.rlim_max, 1024);
    if (files.rlim_cur < wanted) {
      rlimit raised = files;
      raised.rlim_cur = wanted;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    if (files.rlim_cur < kMinimumDescriptors) {
      *error = "too few file descriptors: the limit (ulimit -n) is " + std::to_string(files.rlim_cur) +
               ", the program needs at least " + std::to_string(kMinimumDescriptors);
      return false;
    }
  }
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    const unsigned long long limit = space.rlim_cur;
    const unsigned long long needed = driver ? kDriverAddressSpace : kMinimumAddressSpace;
    if (limit < needed) {
      *error = "too little address space: the limit (ulimit -v) is " + Mib(limit) + ", the program needs at least " +
               Mib(needed) + (driver ? " (the OpenGL driver crashes with less)" : "");
      return false;
    }
  }
  rlimit tasks{};
  if (getrlimit(RLIMIT_NPROC, &tasks) == 0 && tasks.rlim_cur != RLIM_INFINITY && ProcessLimitApplies()) {
    const long running = TasksOfUser();
    const long spare = long(std::min<rlim_t>(tasks.rlim_cur, 1 << 30)) - running;
    if (spare < kNeededThreads) {
      *error = "too few processes: the limit (ulimit -u) is " + std::to_string(tasks.rlim_cur) + ", this user runs " +
               std::to_string(running) + ", the program needs " + std::to_string(kNeededThreads) + " more";
      return false;
    }
    const long rasterisers = (spare - kNeededThreads - kOptionalThreads) / kThreadsPerRasteriser;
    const long cores = long(std::thread::hardware_concurrency());
    if (driver && rasterisers < cores && !std::getenv("LP_NUM_THREADS"))
      setenv("LP_NUM_THREADS", std::to_string(std::max(rasterisers, 0l)).c_str(), 1);
  }
  return true;
}

}  // namespace linuxos
