// Memory of this process, for the soak and storm figures.
#pragma once
#include <cstddef>

namespace soak {

// Resident set in KiB (0 when unknown).
size_t ResidentKiB();
// Bytes the C heap has handed out and not had back (0 when unknown).
size_t HeapInUse();

}  // namespace soak
