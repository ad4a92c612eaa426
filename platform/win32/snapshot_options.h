// The snapshot tool's options are portable (app/snapshot_options.h); these
// are their names on the Windows side.
#pragma once
#include "app/snapshot_options.h"

namespace win32 {
using app::kSnapshotUsage;
using app::ParseSnapshotOptions;
using app::SnapshotOptions;
}  // namespace win32
