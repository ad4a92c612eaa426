// Windows entry point. The shell arrives with the Direct3D 8 device.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }
