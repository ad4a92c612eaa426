// The program's log object. Linked into the programs only: a static object
// here would otherwise write the log from every test as well.
#include "diag/html_log.h"
#include "diag/log_file.h"

namespace diag {

Singleton_FileHTML HtmlLog(DefaultLogPath().c_str());

}  // namespace diag
