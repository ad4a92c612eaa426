// The platform part of the log: how the file is opened, so that the stream
// itself stays portable. Each back-end implements it; where the log goes is
// the program's to say (see HtmlLog).
#pragma once
#include <string>

namespace diag {

// Opens path for writing, emptied or created, the platform's safe way. On
// success streamName names the file for the stream to open (it may be
// another place than path, where the platform has one), and the handle is
// held until ReleaseLogFile. On failure *why says in a few words why (the
// program then runs without a log).
struct LogFile {
  std::string streamName;
  long handle = -1;
};
bool OpenLogFile(const char* path, LogFile* out, std::string* why);
void ReleaseLogFile(LogFile& file);

// A program ended by a signal never runs the log's destructor: while armed,
// the platform writes `tail` at `offset` of the open file from a handler of
// every signal that would end the process, so the page is complete whatever
// ends it. The tail (at most 63 bytes) is copied. Disarm before the file is
// released.
void ArmLogTail(const LogFile& file, long long offset, const char* tail);
void DisarmLogTail();
// Writes the armed tail now (safe in a signal handler or a terminate
// handler), for a program about to end without its exit path.
void WriteArmedLogTail();

}  // namespace diag
