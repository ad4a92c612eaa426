// marevia-reset-probe MODE [CYCLES]: Direct3D 8 alone, none of our code, to
// tell what a device reset does to a light and to the process's memory.
// Each cycle draws one lit triangle facing light 0, reads the centre pixel
// back and resets the device; every tenth of the run it prints the resident
// set. Modes:
//   lit       SetLight + LightEnable(0, TRUE) each cycle, then Reset
//   unlit     the same with LightEnable(0, FALSE) before each Reset
//   reset     Reset only: no light, no draw
//   recreate  the device released and created again each cycle
// After a reset every state is at its default, so the pixel of the lit
// modes must be the same in every cycle.
#include <windows.h>
#include <d3d8.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL;
constexpr UINT kSize = 64;

size_t ResidentKiB() {
  PROCESS_MEMORY_COUNTERS counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.WorkingSetSize / 1024;
}

D3DPRESENT_PARAMETERS Parameters(HWND window, D3DFORMAT format) {
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = kSize;
  pp.BackBufferHeight = kSize;
  pp.BackBufferFormat = format;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return pp;
}

IDirect3DDevice8* Create(IDirect3D8* d3d, HWND window, D3DFORMAT format) {
  D3DPRESENT_PARAMETERS pp = Parameters(window, format);
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                               D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
    return nullptr;
  return device;
}

// Light 0 shines along +z onto a triangle whose normal faces it; the
// material is white, so a lit pixel is white and an unlit one black.
DWORD DrawLit(IDirect3DDevice8* device) {
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0, 0, 1};
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  D3DMATERIAL8 material = {};
  material.Diffuse = {1, 1, 1, 1};
  device->SetMaterial(&material);
  device->SetRenderState(D3DRS_LIGHTING, TRUE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetVertexShader(kFvf);
  const LitVertex triangle[3] = {{-1, -1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1},
                                 {1, -1, 0.5f, 0, 0, -1}};
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  device->EndScene();
  IDirect3DSurface8* back = nullptr;
  DWORD pixel = 0xDEADBEEF;
  if (SUCCEEDED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    D3DLOCKED_RECT locked;
    const RECT centre = {kSize / 2, kSize / 2, kSize / 2 + 1, kSize / 2 + 1};
    if (SUCCEEDED(back->LockRect(&locked, &centre, D3DLOCK_READONLY))) {
      std::memcpy(&pixel, locked.pBits, sizeof pixel);
      back->UnlockRect();
    }
    back->Release();
  }
  return pixel & 0xFFFFFF;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "lit";
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 12;
  const bool lit = !std::strcmp(mode, "lit"), unlit = !std::strcmp(mode, "unlit");
  const bool recreate = !std::strcmp(mode, "recreate");
  if ((!lit && !unlit && recreate == false && std::strcmp(mode, "reset")) || cycles < 1) {
    std::fprintf(stderr, "usage: marevia-reset-probe lit|unlit|reset|recreate [CYCLES]\n");
    return 2;
  }
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.lpszClassName = "marevia-reset-probe";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, wc.lpszClassName, "probe", WS_POPUP, 0, 0, kSize, kSize,
                                nullptr, nullptr, instance, nullptr);
  HMODULE module = LoadLibraryA("d3d8.dll");
  using CreateFn = IDirect3D8*(WINAPI*)(UINT);
  auto create = module ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(
                             GetProcAddress(module, "Direct3DCreate8")))
                       : nullptr;
  IDirect3D8* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
  D3DDISPLAYMODE desktop = {};
  if (!window || !d3d || FAILED(d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &desktop))) {
    std::fprintf(stderr, "marevia-reset-probe: no Direct3D 8\n");
    return 1;
  }
  IDirect3DDevice8* device = Create(d3d, window, desktop.Format);
  if (!device) {
    std::fprintf(stderr, "marevia-reset-probe: no device\n");
    return 1;
  }
  int status = 0;
  DWORD first = 0;
  const int step = cycles >= 10 ? cycles / 10 : 1;
  for (int c = 0; c < cycles; ++c) {
    if (lit || unlit) {
      const DWORD pixel = DrawLit(device);
      if (c == 0) first = pixel;
      if (pixel != first || cycles <= 20)
        std::printf("cycle %3d: centre pixel %06lX%s\n", c, (unsigned long)pixel,
                    pixel != first ? " (differs from cycle 0)" : "");
      if (pixel != first) status = 1;
      if (unlit) device->LightEnable(0, FALSE);
    }
    if (recreate) {
      device->Release();
      device = Create(d3d, window, desktop.Format);
      if (!device) {
        std::fprintf(stderr, "marevia-reset-probe: no device in cycle %d\n", c);
        return 1;
      }
    } else {
      D3DPRESENT_PARAMETERS pp = Parameters(window, desktop.Format);
      if (FAILED(device->Reset(&pp))) {
        std::fprintf(stderr, "marevia-reset-probe: reset failed in cycle %d\n", c);
        return 1;
      }
    }
    if (c % step == 0 || c + 1 == cycles)
      std::printf("cycle %3d: rss %zu KiB\n", c, ResidentKiB());
  }
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  std::printf("%s\n", status ? "FAIL" : "ok");
  return status;
}
