#include "platform/linux/process/process_limits.h"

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

#include "diag/log_file.h"

namespace linuxos {

namespace {

// Measured with llvmpipe: below about 2.9 GiB of address space Mesa can
// crash while compiling the scene's programs (a hardware driver may need
// less, so this only warns).
constexpr unsigned long long kDriverAddressSpace = 3ull << 30;
// Below this GLib cannot start the threads GTK and Pango need (it aborts),
// and the saver cannot show even its error box.
constexpr unsigned long long kMinimumAddressSpace = 512ull << 20;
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

}  // namespace

bool CheckProcessLimits(bool drawing, std::string* error, std::string* warning) {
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
    if (limit < kMinimumAddressSpace) {
      *error = "too little address space: the limit (ulimit -v) is " + Mib(limit) +
               ", the program needs at least " + Mib(kMinimumAddressSpace);
      return false;
    }
    if (drawing && limit < kDriverAddressSpace)
      *warning = "the address-space limit (ulimit -v) is " + Mib(limit) + "; below " +
                 Mib(kDriverAddressSpace) + " the OpenGL driver may fail";
  }
  return true;
}

}  // namespace linuxos
