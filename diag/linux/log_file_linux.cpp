// The log on Linux: "Log File" in the settings (a path; relative to the state
// folder when not absolute), else marevia_log.html in $XDG_STATE_HOME (or
// ~/.local/state), the folder made when missing. The file is opened without
// following a symbolic link and only when it is a regular file, so a link
// planted at the path is not followed; the stream then opens that very file
// through /proc/self/fd.
#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "app/settings_store.h"
#include "diag/log_file.h"
#include "platform/linux/settings_file.h"

namespace diag {

namespace {

std::string StateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && state[0] == '/') return state;
  const char* home = std::getenv("HOME");
  std::string base = (home && home[0] == '/') ? home : g_get_home_dir();
  return base + "/.local/state";
}

std::string LogPathSetting() {
  linuxos::SettingsFile settings(linuxos::SettingsFile::DefaultPath());
  std::unique_ptr<os::RegistryKey> key;
  if (settings.OpenKey(os::RegRoot::CurrentUser, app::kRegistryPath, &key) != os::REG_OK) return "";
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

bool OpenLogFile(const char* path, LogFile* out) {
  std::string p = path;
  size_t slash = p.rfind('/');
  if (slash != std::string::npos && slash > 0) g_mkdir_with_parents(p.substr(0, slash).c_str(), 0700);
  // Non-blocking, so that a FIFO at the path cannot hold the program up.
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  out->handle = fd;
  out->streamName = "/proc/self/fd/" + std::to_string(fd);
  return true;
}

void ReleaseLogFile(LogFile& file) {
  if (file.handle >= 0) close(static_cast<int>(file.handle));
  file.handle = -1;
}

}  // namespace diag
