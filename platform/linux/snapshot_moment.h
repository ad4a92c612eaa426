// marevia-snapshot on Linux: stopping on SIGINT and SIGTERM. SDL's own
// handlers would turn them into quit events the tool never reads, so it
// installs none and ours set the portable stop flag instead.
#pragma once

namespace snapshot {

// Installs the handlers and unblocks the two signals (a parent may have
// blocked them; a signal already pending is then delivered at once).
void InstallStopHandlers();

}  // namespace snapshot
