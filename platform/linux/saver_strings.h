// The program's string table as LoadString serves it on Linux.
#pragma once
#include <cstdint>

namespace linuxos {

// The text of id (UTF-8), or null when the table has none.
const char* FindSaverString(uint32_t id);

}  // namespace linuxos
