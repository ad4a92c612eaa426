// Installs the program's assets before main, for the test, benchmark and tool
// programs whose main is GoogleTest's, Google Benchmark's or a helper's: they
// find the assets as the saver's entry points install them.
#include "assets/embedded_source.h"
#include "platform/common/program_assets.h"

namespace {

[[maybe_unused]] const bool g_installed =
    (assets::InstallEmbeddedAssetSource(&platform::ProgramAssets()), true);

}  // namespace
