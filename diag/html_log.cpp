#include "diag/html_log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "diag/log_file.h"

namespace diag {

namespace {

constexpr char kHead[] =
    "<HTML><BODY><style><!--body { background-color: white; color: black; font-family: arial; "
    "font-size: 12}--></style>";
constexpr char kTail[] = "</BODY></HTML>";

}  // namespace

Singleton_FileHTML::Singleton_FileHTML(const char* path) {
  std::string why = "no place for it";
  if (path && OpenLogFile(path, &file_, &why)) {
    open(file_.streamName, std::ios::out | std::ios::trunc);
    if (!is_open()) why = "it cannot be opened";
  } else {
    setstate(std::ios::failbit);
  }
  // The whole page on disk at once, the tail after the head, and the stream
  // back at the tail: a program killed later, or a disk that fills up before
  // the end, still leaves a complete page; the tail written at the end (or
  // by a signal) lands on itself.
  if (is_open()) {
    errno = 0;
    *this << kHead << kTail << std::flush;
    seekp(sizeof kHead - 1);
    if (!good()) why = std::string("it cannot be written (") + std::strerror(errno) + ")";
  }
  if (good()) {
    ArmLogTail(file_, sizeof kHead - 1, kTail);
  } else if (path) {
    std::fprintf(stderr, "marevia: the log %s: %s; running without it\n", path, why.c_str());
  }
}

Singleton_FileHTML::~Singleton_FileHTML() {
  // The tail is there since the start; written again only after lines
  // between (none yet). Written anyway, it would make a hole of zeros in a
  // page that another instance has emptied meanwhile.
  if (is_open() && tellp() != std::streampos(sizeof kHead - 1)) *this << kTail;
  *this << std::flush;
  DisarmLogTail();
  ReleaseLogFile(file_);
}

}  // namespace diag
