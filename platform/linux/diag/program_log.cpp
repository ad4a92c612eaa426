// The saver's log object at the Linux path. Linked into the program only: a
// static object in a library would write the log from every test as well.
#include "diag/html_log.h"
#include "platform/linux/diag/log_path.h"

namespace diag {

Singleton_FileHTML HtmlLog(linuxos::DefaultLogPath().c_str());

}  // namespace diag
