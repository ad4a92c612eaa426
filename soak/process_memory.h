// Memory of this process, for the soak and storm figures.
#pragma once
#include <cstddef>

namespace soak {

// Resident set in KiB (0 when unknown).
size_t ResidentKiB();
// Bytes the C heap has handed out and not had back (0 when unknown).
size_t HeapInUse();
// Bytes in use in every heap the system keeps for the process: on Windows
// all process heaps (under Wine that is the Windows side, its d3d8 and
// wined3d included, not the Unix side beneath); elsewhere the C heap with
// its mapped blocks.
size_t SystemHeapBytes();
// Private memory committed, in KiB: on Windows every committed private
// region VirtualQuery shows (under Wine the Windows side's allocations, not
// the Unix side's); elsewhere the data segment.
size_t CommittedKiB();

}  // namespace soak
