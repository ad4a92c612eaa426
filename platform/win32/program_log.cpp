// The saver's log object at the Windows path. Linked into the program only: a
// static object in a library would write the log from every test as well.
#include "diag/html_log.h"
#include "platform/win32/log_file_win32.h"

namespace diag {

Singleton_FileHTML HtmlLog(win::DefaultLogPath().c_str());

}  // namespace diag
