// marevia-snapshot.exe: one moment through Direct3D 8, as a PNG.
#include "assets/embedded_source.h"
#include "platform/common/program_assets.h"
#include "platform/win32/snapshot.h"

int main(int argc, char** argv) {
  assets::InstallEmbeddedAssetSource(&platform::ProgramAssets());
  return win32::RunSnapshotTool(argc, argv, win32::RenderSceneMoment);
}
