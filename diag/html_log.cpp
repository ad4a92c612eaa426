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
  if (path && OpenLogFile(path, &file_)) {
    open(file_.streamName, std::ios::out | std::ios::trunc);
  } else {
    setstate(std::ios::failbit);
  }
  // On disk at once: a program killed later still leaves its head, and the
  // tail that a signal writes lands right after it.
  *this << kHead << std::flush;
  if (good()) ArmLogTail(file_, sizeof kHead - 1, kTail);
}

Singleton_FileHTML::~Singleton_FileHTML() {
  *this << kTail << std::flush;
  DisarmLogTail();
  ReleaseLogFile(file_);
}

}  // namespace diag
