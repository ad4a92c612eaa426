// marevia-snapshot.exe: one moment through Direct3D 8, as a PNG.
#include "platform/win32/snapshot.h"

int main(int argc, char** argv) {
  return win32::RunSnapshotTool(argc, argv, win32::RenderSceneMoment);
}
