// The log's platform part for the portable-only build: the path as it is.
#include "diag/log_file.h"

namespace diag {

std::string DefaultLogPath() { return "marevia_log.html"; }
bool OpenLogFile(const char* path, LogFile* out) {
  out->streamName = path;
  return true;
}
void ReleaseLogFile(LogFile&) {}

}  // namespace diag
