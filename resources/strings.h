// The program's string table: the window title and the shell's error texts.
// Both builds serve LoadString from it (the Windows resource script carries
// the same ids). Texts are UTF-8; 2101 holds the one non-ASCII character,
// the right single quotation mark U+2019 in "l’ultima".
#pragma once
#include <cstdint>

namespace resources {

constexpr uint32_t IDS_TITLE = 1000;
constexpr uint32_t IDS_ERR_GENERIC = 2100, IDS_ERR_NODIRECT3D = 2101, IDS_ERR_INITFAILED = 2102,
                   IDS_ERR_CREATEDEVICE = 2103, IDS_ERR_NOCOMPATIBLEDEVICE = 2104,
                   IDS_ERR_NOHARDWAREDEVICE = 2105, IDS_ERR_HALNOTCOMPATIBLE = 2106,
                   IDS_ERR_NOHALTHISMODE = 2107, IDS_ERR_MEDIANOTFOUND = 2108,
                   IDS_ERR_RESETFAILED = 2109, IDS_ERR_OUTOFMEMORY = 2110,
                   IDS_ERR_OUTOFVIDEOMEMORY = 2111, IDS_ERR_NOPREVIEW = 2112;

struct StringEntry {
  uint32_t id;
  const char* text;  // UTF-8
};

// The entry of id, or null when the table has none.
const char* FindString(uint32_t id);

// Every entry, in id order (the Windows resource script is checked against it).
const StringEntry* StringTable(int* count);

}  // namespace resources
