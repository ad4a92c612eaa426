// The Device seam on a real IDirect3DDevice8. Our enumerations and records
// carry Direct3D 8's values and layouts, so calls pass straight through; our
// RefCounted wrappers each hold one reference to the real object.
#pragma once
#include <cstdint>

#include "gfx/device.h"
#include "platform/win32/win32_api.h"

namespace win32 {

// The Direct3D 8 runtime, loaded from d3d8.dll at run time: a missing
// runtime becomes a null result instead of a loader failure. The library is
// never unloaded.
class Direct3D8 {
 public:
  // Null when d3d8.dll, its Direct3DCreate8 or the object is missing.
  static Direct3D8* Create(UINT sdkVersion = D3D_SDK_VERSION);
  ~Direct3D8();
  Direct3D8(const Direct3D8&) = delete;
  Direct3D8& operator=(const Direct3D8&) = delete;
  IDirect3D8* Get() const { return d3d_; }

 private:
  Direct3D8(HMODULE module, IDirect3D8* d3d) : module_(module), d3d_(d3d) {}
  HMODULE module_;
  IDirect3D8* d3d_;
};

// CreateDevice as IDirect3D8 has it, the result wrapped; Direct3D's
// completions of the parameters are copied back. adapterFormat is what the
// device's texture format checks run against (the desktop's when windowed).
HRESULT CreateDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focusWindow,
                     DWORD behaviour, D3DFORMAT adapterFormat, gfx::PresentParameters* params,
                     gfx::Device** out);

// Wraps a device; takes over the caller's reference to `device`.
gfx::Device* WrapDevice(IDirect3D8* d3d, IDirect3DDevice8* device, UINT adapter,
                        D3DDEVTYPE type, D3DFORMAT adapterFormat);

// The wrapped device, for the shell's own calls; null for another Device.
IDirect3DDevice8* NativeDevice(gfx::Device* device);

}  // namespace win32
