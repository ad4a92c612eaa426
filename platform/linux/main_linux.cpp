// Linux entry point. The window and the saver loop arrive with the OpenGL device.
#include <cstdio>

int main(int argc, char** argv) {
  std::puts("Marevia 3D Screensaver");
  return 0;
}
