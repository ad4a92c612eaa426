/*
 * Takes memory figures for the running process by asking the operating system or the C runtime
 * afresh on each call, with one branch for Windows and one for glibc and /proc. The functions
 * share no state and can be called in any order.
 */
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
  // statm counts pages, so 2560 pages of 4096 bytes give 10240 KiB.
  return n == 2 ? resident * size_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
#endif
}

size_t HeapInUse() {
#ifdef _WIN32
  _HEAPINFO info{};
  size_t used = 0;
  // The zeroed info starts the walk at the first block; any status but _HEAPOK, the normal end
  // included, stops it.
  while (_heapwalk(&info) == _HEAPOK)
    if (info._useflag == _USEDENTRY) used += info._size;
  return used;
#else
  return mallinfo2().uordblks;
#endif
}

size_t SystemHeapBytes() {
#ifdef _WIN32
  HANDLE heaps[256];
  const DWORD count = GetProcessHeaps(256, heaps);
  size_t used = 0;
  for (DWORD i = 0; i < count && i < 256; ++i) {
    if (!HeapLock(heaps[i])) continue;
    // A zeroed entry starts the walk, and the lock keeps other threads from changing the heap
    // between steps.
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return used;
#else
  const struct mallinfo2 info = mallinfo2();
  // uordblks leaves out blocks malloc mapped separately; hblkhd adds them.
  return info.uordblks + info.hblkhd;
#endif
}

size_t CommittedKiB() {
#ifdef _WIN32
  size_t committed = 0;
  MEMORY_BASIC_INFORMATION info;
  for (const char* p = nullptr; VirtualQuery(p, &info, sizeof info) == sizeof info;) {
    // Reserved address space, mapped files and loaded images are left out.
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) committed += info.RegionSize;
    const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
    // Ends the walk if the address fails to advance, as on wraparound.
    if (next <= p) break;
    p = next;
  }
  return committed / 1024;
#else
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long v[6] = {};
  const int n =
      std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  std::fclose(f);
  return n == 6 ? v[5] * size_t(sysconf(_SC_PAGESIZE)) / 1024 : 0;
#endif
}

}  // namespace soak
