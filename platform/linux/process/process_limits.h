// What the Linux program does when memory, threads or descriptors run short:
// a resource that runs out ends it with one line on stderr and exit status 1
// instead of an abort (a terminate handler in place before any other static
// initialiser runs), and limits too low to run are named at start.
#pragma once
#include <string>

namespace linuxos {

// Exit status of a program that ran out of memory, threads or descriptors.
constexpr int kOutOfResourcesStatus = 1;

// Checks the address-space and descriptor limits (ulimit -v, -n) for a run
// that draws (OpenGL) or not. A limit under which the program cannot start
// gives false and *error; one under which the OpenGL driver may fail gives a
// line in *warning and true. The soft descriptor limit is raised towards the
// hard one first.
bool CheckProcessLimits(bool drawing, std::string* error, std::string* warning);

}  // namespace linuxos
