#include "diag/html_log.h"

#include "diag/log_file.h"

namespace diag {

namespace {

constexpr char kHead[] =
    "<HTML><BODY><style><!--body { background-color: white; color: black; font-family: arial; "
    "font-size: 12}--></style>";
constexpr char kTail[] = "</BODY></HTML>";

}  // namespace

Singleton_FileHTML::Singleton_FileHTML(const char* path) {
  LogFile file;
  if (path && OpenLogFile(path, &file)) {
    open(file.streamName, std::ios::out | std::ios::trunc);
    ReleaseLogFile(file);
  } else {
    setstate(std::ios::failbit);
  }
  *this << kHead;
}

Singleton_FileHTML::~Singleton_FileHTML() { *this << kTail; }

}  // namespace diag
