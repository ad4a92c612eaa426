// The diagnostics log: a small HTML page that gets its head when the program
// starts and its tail when the program ends, so every run leaves a valid,
// empty page. Diagnostic lines would go between the two.
#pragma once
#include <fstream>

#include "diag/log_file.h"

namespace diag {

class Singleton_FileHTML : public std::fstream {
 public:
  // Opens path emptied (or creates it) and writes the head; a file that
  // cannot be opened leaves the stream failed, and the program runs on.
  explicit Singleton_FileHTML(const char* path);
  ~Singleton_FileHTML() override;  // writes the tail and closes

 private:
  LogFile file_;  // held open for the tail a signal writes
};

// The program's one log, constructed before main and finished at exit. Each
// back-end defines it for its saver with the log's path on that system; it
// does not exist in the tests.
extern Singleton_FileHTML HtmlLog;

}  // namespace diag
