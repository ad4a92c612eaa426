#include "soak/process_memory.h"

#ifdef _WIN32
#include <windows.h>
#include <malloc.h>
#include <psapi.h>
#else
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace soak {

size_t ResidentKiB() {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
#else
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long size = 0, resident = 0;
  const int n = std::fscanf(f, "%lu %lu", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
#endif
}

size_t HeapInUse() {
#ifdef _WIN32
  _HEAPINFO info{};
  size_t used = 0;
  while (_heapwalk(&info) == _HEAPOK)
    if (info._useflag == _USEDENTRY) used += info._size;
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

}  // namespace soak
