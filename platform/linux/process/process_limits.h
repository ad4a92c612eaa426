// What the Linux program does when memory, threads or descriptors run short:
// a resource that runs out ends it with one line on stderr and exit status 1
// instead of an abort (a terminate handler in place before any other static
// initialiser runs), and limits too low to run are named at start.
#pragma once
#include <string>

namespace linuxos {

// Exit status of a program that ran out of memory, threads or descriptors.
constexpr int kOutOfResourcesStatus = 1;

// Checks the descriptor, address-space and process limits (ulimit -n, -v,
// -u) for a run that opens the OpenGL driver or not. A
// limit under which the program cannot start, or the driver is known to
// crash, gives false and *error. The soft descriptor limit is raised towards
// the hard one first, and a process limit that leaves fewer threads than
// cores caps the driver's rasteriser threads (LP_NUM_THREADS) to what is left.
bool CheckProcessLimits(bool driver, std::string* error);

}  // namespace linuxos
