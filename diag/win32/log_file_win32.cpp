// The log on Windows: the fixed path in the root of drive C. The C run-time's
// fopen, under the stream, shares the file for reading and writing with
// other processes (deny none), so several instances can hold it open.
#include "diag/log_file.h"

namespace diag {

std::string DefaultLogPath() { return "C:\\marevia_log.html"; }

bool OpenLogFile(const char* path, LogFile* out, std::string*) {
  out->streamName = path;
  return true;
}

void ReleaseLogFile(LogFile&) {}

// No signal ends a Windows program without its exit path.
void ArmLogTail(const LogFile&, long long, const char*) {}
void DisarmLogTail() {}
void WriteArmedLogTail() {}

}  // namespace diag
