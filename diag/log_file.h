// The platform part of the log: where it goes by default and how the file is
// opened, so that the stream itself stays portable.
#pragma once
#include <string>

namespace diag {

std::string DefaultLogPath();

// Opens path for writing, emptied or created, the platform's safe way. On
// success streamName names the same file for the stream to open, and the
// handle is held until ReleaseLogFile.
struct LogFile {
  std::string streamName;
  long handle = -1;
};
bool OpenLogFile(const char* path, LogFile* out);
void ReleaseLogFile(LogFile& file);

}  // namespace diag
