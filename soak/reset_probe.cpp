// marevia-reset-probe MODE [CYCLES [PER_CYCLE]]: Direct3D 8 alone, none of
// our code, to tell what a device reset does to a light and what the
// objects of a scene build cost the process's memory. Every tenth of the
// run it prints the resident set, the bytes in use in the Windows heaps and
// the GL textures alive (when wined3d's context is current here). Modes:
//   lit       SetLight + LightEnable(0, TRUE) each cycle, then Reset
//   unlit     the same with LightEnable(0, FALSE) before each Reset
//   reset     Reset only: no light, no draw
//   recreate  the device released and created again each cycle
//   texture | mipmapped | cube | buffer | shader
//             no reset: one object of that kind created, drawn with and
//             released each cycle (a managed 256 x 256 texture, a managed
//             512 x 512 one with its mip chain, a managed 128 x 128 cube
//             with its mip chain, a dynamic default-pool vertex buffer, a
//             vertex shader), PER_CYCLE of them
// The lit modes draw one lit triangle facing light 0 and read the centre
// pixel back each cycle. After a reset every state is at its default, so
// that pixel must be the same in every cycle.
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

// Bytes in use in every heap of the process: what the Windows side (Wine's
// d3d8 and wined3d among it) holds, apart from the Unix side beneath.
size_t WindowsHeapBytes() {
  HANDLE heaps[64];
  const DWORD count = GetProcessHeaps(64, heaps);
  size_t used = 0;
  for (DWORD i = 0; i < count && i < 64; ++i) {
    PROCESS_HEAP_ENTRY entry = {};
    if (!HeapLock(heaps[i])) continue;
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return used;
}

// GL texture names alive among the first 65536 in the GL context current on
// this thread, -1 when there is none. wined3d's context is current here
// only when it runs on the calling thread (Wine's Direct3D "csmt" off).
long GlTextures() {
  static HMODULE gl = LoadLibraryA("opengl32.dll");
  using CurrentFn = void*(WINAPI*)();
  using IsFn = unsigned char(WINAPI*)(unsigned);
  auto current = gl ? reinterpret_cast<CurrentFn>(reinterpret_cast<void*>(
                          GetProcAddress(gl, "wglGetCurrentContext")))
                    : nullptr;
  auto isTexture = gl ? reinterpret_cast<IsFn>(reinterpret_cast<void*>(
                            GetProcAddress(gl, "glIsTexture")))
                      : nullptr;
  if (!current || !isTexture || !current()) return -1;
  long n = 0;
  for (unsigned name = 1; name <= 65536; ++name) n += isTexture(name) ? 1 : 0;
  return n;
}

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

void DrawTriangle(IDirect3DDevice8* device, DWORD shader) {
  const LitVertex triangle[3] = {{-1, -1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1},
                                 {1, -1, 0.5f, 0, 0, -1}};
  device->SetVertexShader(shader);
  device->BeginScene();
  device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(LitVertex));
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

// One object of the kind made, used in a draw and released.
bool Churn(IDirect3DDevice8* device, const char* kind) {
  if (!std::strcmp(kind, "texture") || !std::strcmp(kind, "mipmapped")) {
    const bool mipmapped = kind[0] == 'm';
    const UINT edge = mipmapped ? 512 : 256;
    IDirect3DTexture8* t = nullptr;
    if (FAILED(device->CreateTexture(edge, edge, mipmapped ? 0 : 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &t)))
      return false;
    for (UINT level = 0; level < t->GetLevelCount(); ++level) {
      D3DLOCKED_RECT locked;
      D3DSURFACE_DESC desc;
      t->GetLevelDesc(level, &desc);
      if (SUCCEEDED(t->LockRect(level, &locked, nullptr, 0))) {
        std::memset(locked.pBits, 0x80, size_t(locked.Pitch) * desc.Height);
        t->UnlockRect(level);
      }
    }
    device->SetTexture(0, t);
    DrawTriangle(device, kFvf);
    device->SetTexture(0, nullptr);
    t->Release();
  } else if (!std::strcmp(kind, "cube")) {
    IDirect3DCubeTexture8* t = nullptr;
    if (FAILED(device->CreateCubeTexture(128, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t)))
      return false;
    for (int face = 0; face < 6; ++face) {
      for (UINT level = 0; level < t->GetLevelCount(); ++level) {
        D3DLOCKED_RECT locked;
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(level, &desc);
        if (SUCCEEDED(t->LockRect(D3DCUBEMAP_FACES(face), level, &locked, nullptr, 0))) {
          std::memset(locked.pBits, 0x80, size_t(locked.Pitch) * desc.Height);
          t->UnlockRect(D3DCUBEMAP_FACES(face), level);
        }
      }
    }
    device->SetTexture(0, t);
    DrawTriangle(device, kFvf);
    device->SetTexture(0, nullptr);
    t->Release();
  } else if (!std::strcmp(kind, "buffer")) {
    IDirect3DVertexBuffer8* b = nullptr;
    const UINT size = 8192 * sizeof(LitVertex);
    if (FAILED(device->CreateVertexBuffer(size, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, kFvf,
                                          D3DPOOL_DEFAULT, &b)))
      return false;
    BYTE* data = nullptr;
    if (SUCCEEDED(b->Lock(0, 0, &data, D3DLOCK_DISCARD))) {
      std::memset(data, 0, size);
      b->Unlock();
    }
    device->SetStreamSource(0, b, sizeof(LitVertex));
    device->SetVertexShader(kFvf);
    device->BeginScene();
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    b->Release();
  } else {
    // vs.1.1: mov oPos, v0
    const DWORD declaration[] = {D3DVSD_STREAM(0), D3DVSD_REG(0, D3DVSDT_FLOAT3),
                                 D3DVSD_SKIP(3), D3DVSD_END()};
    const DWORD function[] = {D3DVS_VERSION(1, 1), 0x00000001, 0xC00F0000, 0x90E40000,
                              0x0000FFFF};
    DWORD handle = 0;
    if (FAILED(device->CreateVertexShader(declaration, function, &handle, 0))) return false;
    DrawTriangle(device, handle);
    device->SetVertexShader(kFvf);
    device->DeleteVertexShader(handle);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "lit";
  const int cycles = argc > 2 ? std::atoi(argv[2]) : 12;
  const int perCycle = argc > 3 ? std::atoi(argv[3]) : 1;
  const bool lit = !std::strcmp(mode, "lit"), unlit = !std::strcmp(mode, "unlit");
  const bool recreate = !std::strcmp(mode, "recreate");
  const bool churn = !std::strcmp(mode, "texture") || !std::strcmp(mode, "mipmapped") ||
                     !std::strcmp(mode, "cube") ||
                     !std::strcmp(mode, "buffer") || !std::strcmp(mode, "shader");
  if ((!lit && !unlit && !recreate && !churn && std::strcmp(mode, "reset")) || cycles < 1) {
    std::fprintf(stderr,
                 "usage: marevia-reset-probe "
                 "lit|unlit|reset|recreate|texture|mipmapped|cube|buffer|shader "
                 "[CYCLES [PER_CYCLE]]\n");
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
    if (churn) {
      bool made = true;
      for (int k = 0; k < perCycle && made; ++k) made = Churn(device, mode);
      if (!made) {
        std::fprintf(stderr, "marevia-reset-probe: no %s in cycle %d\n", mode, c);
        return 1;
      }
    } else if (recreate) {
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
      std::printf("cycle %3d: rss %zu KiB, windows heaps %zu bytes, gl textures %ld\n", c,
                  ResidentKiB(), WindowsHeapBytes(), GlTextures());
  }
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  std::printf("%s\n", status ? "FAIL" : "ok");
  return status;
}
