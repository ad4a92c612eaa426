// The log on Windows: the fixed path in the root of drive C, or, where a
// standard user may not create files there (the manifest's asInvoker turns
// off the redirection that used to catch it), %LOCALAPPDATA%\Marevia. The C
// run-time's fopen, under the stream, shares the file for reading and
// writing with other processes (deny none), so several instances can hold it
// open. Only the C run-time is used: the portable build tests it too.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/win32/log_file_win32.h"

#include "diag/log_file.h"

namespace diag {

namespace {

constexpr char kFixedPath[] = "C:\\marevia_log.html";

// Whether the file can be opened for writing (made when missing, not
// emptied).
bool CanWrite(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return false;
  std::fclose(f);
  return true;
}

std::string InLocalAppData() {
  const char* base = std::getenv("LOCALAPPDATA");
  if (!base || !*base) return "";
  const std::string folder = std::string(base) + "\\Marevia";
  std::error_code ignored;  // there already: fine; cannot be made: the open fails
  std::filesystem::create_directory(folder, ignored);
  return folder + "\\marevia_log.html";
}

}  // namespace

bool OpenLogFile(const char* path, LogFile* out, std::string* why) {
  if (CanWrite(path)) {
    out->streamName = path;
    return true;
  }
  *why = std::string("it cannot be created (") + std::strerror(errno) + ")";
  if (std::strcmp(path, kFixedPath) == 0) {
    const std::string other = InLocalAppData();
    if (!other.empty() && CanWrite(other)) {
      out->streamName = other;
      return true;
    }
  }
  return false;
}

void ReleaseLogFile(LogFile&) {}

// No signal ends a Windows program without its exit path.
void ArmLogTail(const LogFile&, long long, const char*) {}
void DisarmLogTail() {}
void WriteArmedLogTail() {}

}  // namespace diag

namespace win {

std::string DefaultLogPath() { return diag::kFixedPath; }

}  // namespace win
