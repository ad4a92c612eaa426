// The log on Linux: "Log File" in the settings (a path; relative to the state
// folder when not absolute), else marevia_log.html in $XDG_STATE_HOME (or
// ~/.local/state), the folder made when missing. The file is opened without
// following a symbolic link and only when it is a regular file, so a link
// planted at the path is not followed; the stream then opens that very file
// through /proc/self/fd. A signal that ends the program still writes the tail.
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_store.h"
#include "diag/log_file.h"
#include "platform/linux/diag/log_path.h"
#include "platform/linux/settings/settings_file.h"

namespace linuxos {

namespace {

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  std::string base = (home && home[0] == '/') ? home : g_get_home_dir();
  return base + "/.local/state";
}

std::string LogPathSetting() {
  SettingsFile settings(SettingsFile::DefaultPath());
  std::unique_ptr<os::RegistryKey> key;
  if (settings.OpenKey(os::RegRoot::CurrentUser, settings::kRegistryPath, &key) != os::REG_OK) return "";
  char text[4096];
  uint32_t type = 0, size = sizeof text - 1;
  if (key->QueryValue("Log File", &type, reinterpret_cast<uint8_t*>(text), &size) != os::REG_OK ||
      type != os::RegType::SZ)
    return "";
  text[size] = '\0';
  return text;
}

}  // namespace

std::string DefaultLogPath() {
  std::string setting = LogPathSetting();
  if (!setting.empty() && setting[0] == '/') return setting;
  return StateFolder() + "/" + (setting.empty() ? "marevia_log.html" : setting);
}

}  // namespace linuxos

namespace diag {

namespace {

constexpr char kHeadStart[] = "<HTML><BODY><style>";

// The settings file, the file it leads to and the names of its damaged
// copies: a log there would wipe what the user stored.
std::vector<std::string> SettingsNames() {
  const std::string settings = linuxos::SettingsFile::DefaultPath();
  std::vector<std::string> names{settings};
  if (char* target = realpath(settings.c_str(), nullptr)) {
    names.push_back(target);
    std::free(target);
  }
  const size_t files = names.size();
  for (size_t i = 0; i < files; ++i)
    for (int n = 1; n <= linuxos::kDamagedCopies; ++n)
      names.push_back(names[i] + ".damaged" + (n > 1 ? "." + std::to_string(n) : ""));
  return names;
}

// A path with its folder's links resolved (the file itself may not exist).
std::string InRealFolder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  char* folder = realpath(path.substr(0, slash + 1).c_str(), nullptr);
  if (!folder) return path;
  std::string real = std::string(folder) + path.substr(slash);
  std::free(folder);
  return real;
}

// By name: a copy not made yet is protected too.
bool NamesSettings(const std::string& path) {
  const std::string real = InRealFolder(path);
  for (const std::string& name : SettingsNames())
    if (InRealFolder(name) == real) return true;
  return false;
}

// By the file: another name (a hard link) for one of them.
bool IsSettings(const struct stat& opened) {
  for (const std::string& name : SettingsNames()) {
    struct stat st;
    if (stat(name.c_str(), &st) == 0 && st.st_dev == opened.st_dev && st.st_ino == opened.st_ino) return true;
  }
  return false;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISSOCK(mode)) return "it is a socket";
  if (S_ISLNK(mode)) return "it is a symbolic link (not followed)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  return "it is not a regular file";
}

std::string Failure(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

// A file the log may replace: empty, or an earlier log (its first bytes are
// the head's). What is read, not the size seen before: another instance may
// empty the file in between. A file that may only be written counts when
// it was empty.
bool IsEarlierLog(int fd, off_t size) {
  char start[sizeof kHeadStart - 1];
  const ssize_t n = pread(fd, start, sizeof start, 0);
  if (n < 0) return size == 0;
  return std::memcmp(start, kHeadStart, size_t(n)) == 0;
}

// A file-size limit (ulimit -f) makes the log's writes fail instead of ending
// the program (the default of SIGXFSZ); the program keeps it so.
void DropFileSizeSignal() {
  struct sigaction old {};
  if (sigaction(SIGXFSZ, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction sa {};
  sa.sa_handler = [](int) {};
  sigemptyset(&sa.sa_mask);
  sigaction(SIGXFSZ, &sa, nullptr);
}

}  // namespace

bool OpenLogFile(const char* path, LogFile* out, std::string* why) {
  DropFileSizeSignal();
  std::string p = path;
  size_t slash = p.rfind('/');
  if (slash != std::string::npos && slash > 0 && g_mkdir_with_parents(p.substr(0, slash).c_str(), 0700) != 0) {
    *why = Failure("its folder cannot be made");
    return false;
  }
  struct stat st;
  if (NamesSettings(p)) {
    *why = "it is the settings file or one of its damaged copies (kept as it is)";
    return false;
  }
  if (lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    *why = KindOf(st.st_mode);
    return false;
  }
  // Not emptied yet, and non-blocking, so that a FIFO at the path cannot hold
  // the program up.
  int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EACCES) fd = open(path, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *why = Failure("it cannot be opened");
    return false;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = KindOf(st.st_mode);
  } else if (IsSettings(st)) {
    *why = "it is the settings file or one of its damaged copies (kept as it is)";
  } else if (!IsEarlierLog(fd, st.st_size)) {
    *why = "it holds something else than an earlier log (kept as it is)";
  } else if (ftruncate(fd, 0) != 0) {
    *why = Failure("it cannot be emptied");
  } else {
    out->handle = fd;
    out->streamName = "/proc/self/fd/" + std::to_string(fd);
    return true;
  }
  close(fd);
  return false;
}

void ReleaseLogFile(LogFile& file) {
  if (file.handle >= 0) close(static_cast<int>(file.handle));
  file.handle = -1;
}

// --- the tail on a signal ---------------------------------------------------
// The log's last words on Linux: every signal whose default action ends the
// process gets a handler (where nobody else holds it: a sanitizer's, or an
// inherited ignore, stays) that writes the log's tail with pwrite, then lets
// the signal end the process as it would have. The saver later takes the
// signals it handles itself (TERM, INT, HUP; PIPE) from these handlers.
namespace {

// Read by the handler: plain values set before the handlers can see them.
std::atomic<int> g_fd{-1};
off_t g_offset = 0;
char g_tail[64];
size_t g_tailLength = 0;

bool IsFault(int sig) { return sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL; }

void WriteTailThenEnd(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  WriteArmedLogTail();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  errno = savedErrno;
  // A fault the processor raised happens again on return, now to the default
  // action; a signal that was sent is sent again (delivered on return).
  if (!(IsFault(sig) && info && info->si_code > 0)) raise(sig);
}

void InstallOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const int fatal[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                       SIGFPE,  SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                       SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSYS,
#ifdef SIGSTKFLT
                       SIGSTKFLT,
#endif
  };
  struct sigaction sa {};
  sa.sa_sigaction = WriteTailThenEnd;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  auto take = [&sa](int sig) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0) return;
    if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
  };
  for (int sig : fatal) take(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
}

}  // namespace

void ArmLogTail(const LogFile& file, long long offset, const char* tail) {
  g_fd.store(-1);
  const size_t n = tail ? strnlen(tail, sizeof g_tail - 1) : 0;
  std::memcpy(g_tail, tail ? tail : "", n);
  g_tailLength = n;
  g_offset = off_t(offset);
  if (file.handle < 0) return;
  InstallOnce();
  g_fd.store(int(file.handle));
}

void DisarmLogTail() { g_fd.store(-1); }

void WriteArmedLogTail() {
  const int fd = g_fd.load();
  if (fd < 0) return;
  // Not into a file that another instance has emptied since: that would
  // leave a hole of zeros before the tail.
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < g_offset) return;
  ssize_t ignored = pwrite(fd, g_tail, g_tailLength, g_offset);
  (void)ignored;
}

}  // namespace diag
