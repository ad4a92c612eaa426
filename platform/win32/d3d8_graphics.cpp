/*
 * Answers adapter, mode and capability queries by casting the arguments to Direct3D's types and
 * calling the IDirect3D8 that runtime_ holds. Queries that fill a record go through a zeroed
 * native structure, and the caller's record is written only when the call succeeds. Device
 * creation first settles the adapter format, then hands over to win32::CreateDevice for the
 * wrapped device. Every method reaches the interface through runtime_, so that pointer must be
 * non-null from construction on.
 */
#include "platform/win32/d3d8_graphics.h"

#include <cstddef>
#include <cstring>
#include <utility>

namespace win32 {

// The casts below translate nothing, so they are right only while both sides number their values
// alike. These checks stop the build when one of the listed constants drifts; a constant not
// listed here is not covered.
static_assert(uint32_t(gfx::DeviceType::HAL) == D3DDEVTYPE_HAL);
static_assert(uint32_t(gfx::DeviceType::REF) == D3DDEVTYPE_REF);
static_assert(uint32_t(gfx::DeviceType::SW) == D3DDEVTYPE_SW);
static_assert(gfx::Behaviour::HARDWARE_VERTEXPROCESSING == D3DCREATE_HARDWARE_VERTEXPROCESSING);
static_assert(gfx::Behaviour::MULTITHREADED == D3DCREATE_MULTITHREADED);
static_assert(gfx::DevCaps::HWTRANSFORMANDLIGHT == D3DDEVCAPS_HWTRANSFORMANDLIGHT);
static_assert(gfx::DevCaps::PUREDEVICE == D3DDEVCAPS_PUREDEVICE);
static_assert(gfx::Caps2::CANRENDERWINDOWED == D3DCAPS2_CANRENDERWINDOWED);
static_assert(gfx::ENUM_NO_WHQL_LEVEL == D3DENUM_NO_WHQL_LEVEL);
static_assert(uint32_t(gfx::ResourceType::SURFACE) == D3DRTYPE_SURFACE);
// GetAdapterIdentifier copies the GUID as raw bytes, using the destination's size. Equal sizes
// mean the copy neither cuts it short nor reads past it.
static_assert(sizeof(GUID) == sizeof(gfx::AdapterIdentifier{}.DeviceIdentifier));

namespace {

D3DDEVTYPE Native(gfx::DeviceType t) { return static_cast<D3DDEVTYPE>(t); }
D3DFORMAT Native(gfx::Format f) { return static_cast<D3DFORMAT>(f); }

// Leaves no field of the native mode behind; both mode queries call it only after success.
void Copy(const D3DDISPLAYMODE& from, gfx::DisplayMode* to) {
  to->Width = from.Width;
  to->Height = from.Height;
  to->RefreshRate = from.RefreshRate;
  to->Format = static_cast<gfx::Format>(from.Format);
}

}  // namespace

D3D8Graphics::D3D8Graphics(std::unique_ptr<Direct3D8> runtime) : runtime_(std::move(runtime)) {}

uint32_t D3D8Graphics::GetAdapterCount() { return Get()->GetAdapterCount(); }

HRESULT D3D8Graphics::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                           gfx::AdapterIdentifier* out) {
  D3DADAPTER_IDENTIFIER8 id = {};
  HRESULT hr = Get()->GetAdapterIdentifier(adapter, flags, &id);
  if (FAILED(hr)) return hr;
  // The copy length is that of our array, so the native array must be at least as long.
  std::memcpy(out->Driver, id.Driver, sizeof(out->Driver));
  std::memcpy(out->Description, id.Description, sizeof(out->Description));
  // Overwrites the last byte, so the text ends inside the array even if the source filled it; such
  // a string loses its final character.
  out->Driver[sizeof(out->Driver) - 1] = '\0';
  out->Description[sizeof(out->Description) - 1] = '\0';
  // Takes both 32-bit halves of the LARGE_INTEGER as one 64-bit number.
  out->DriverVersion = id.DriverVersion.QuadPart;
  out->VendorId = id.VendorId;
  out->DeviceId = id.DeviceId;
  out->SubSysId = id.SubSysId;
  out->Revision = id.Revision;
  std::memcpy(out->DeviceIdentifier, &id.DeviceIdentifier, sizeof(out->DeviceIdentifier));
  out->WHQLLevel = id.WHQLLevel;
  return hr;
}

uint32_t D3D8Graphics::GetAdapterModeCount(uint32_t adapter) {
  return Get()->GetAdapterModeCount(adapter);
}

HRESULT D3D8Graphics::EnumAdapterModes(uint32_t adapter, uint32_t mode, gfx::DisplayMode* out) {
  D3DDISPLAYMODE m = {};
  HRESULT hr = Get()->EnumAdapterModes(adapter, mode, &m);
  // On failure the caller's record keeps its old contents, so the result must be tested before the
  // mode is used.
  if (SUCCEEDED(hr)) Copy(m, out);
  return hr;
}

HRESULT D3D8Graphics::GetAdapterDisplayMode(uint32_t adapter, gfx::DisplayMode* out) {
  D3DDISPLAYMODE m = {};
  HRESULT hr = Get()->GetAdapterDisplayMode(adapter, &m);
  if (SUCCEEDED(hr)) Copy(m, out);
  return hr;
}

HRESULT D3D8Graphics::CheckDeviceType(uint32_t adapter, gfx::DeviceType type,
                                      gfx::Format displayFormat, gfx::Format backBufferFormat,
                                      bool windowed) {
  return Get()->CheckDeviceType(adapter, Native(type), Native(displayFormat),
                                Native(backBufferFormat), windowed ? TRUE : FALSE);
}

HRESULT D3D8Graphics::CheckDeviceFormat(uint32_t adapter, gfx::DeviceType type,
                                        gfx::Format adapterFormat, uint32_t usage,
                                        gfx::ResourceType resourceType, gfx::Format checkFormat) {
  // The resource type is cast in place, since Native covers device types and formats only.
  return Get()->CheckDeviceFormat(adapter, Native(type), Native(adapterFormat), usage,
                                  static_cast<D3DRESOURCETYPE>(resourceType), Native(checkFormat));
}

HRESULT D3D8Graphics::CheckDepthStencilMatch(uint32_t adapter, gfx::DeviceType type,
                                             gfx::Format adapterFormat,
                                             gfx::Format renderTargetFormat,
                                             gfx::Format depthStencilFormat) {
  return Get()->CheckDepthStencilMatch(adapter, Native(type), Native(adapterFormat),
                                       Native(renderTargetFormat), Native(depthStencilFormat));
}

HRESULT D3D8Graphics::GetDeviceCaps(uint32_t adapter, gfx::DeviceType type, gfx::Caps* out) {
  D3DCAPS8 caps = {};
  HRESULT hr = Get()->GetDeviceCaps(adapter, Native(type), &caps);
  if (FAILED(hr)) return hr;
  // Only part of D3DCAPS8 is carried over. A field added to gfx::Caps needs its own line here, or
  // it keeps whatever the caller had in it.
  out->Type = static_cast<gfx::DeviceType>(caps.DeviceType);
  out->AdapterOrdinal = caps.AdapterOrdinal;
  out->Caps = caps.Caps;
  out->Caps2 = caps.Caps2;
  out->Caps3 = caps.Caps3;
  out->PresentationIntervals = caps.PresentationIntervals;
  out->DevCaps = caps.DevCaps;
  out->MaxTextureWidth = caps.MaxTextureWidth;
  out->MaxTextureHeight = caps.MaxTextureHeight;
  out->MaxVertexShaderConst = caps.MaxVertexShaderConst;
  out->VertexShaderVersion = caps.VertexShaderVersion;
  out->PixelShaderVersion = caps.PixelShaderVersion;
  return hr;
}

gfx::MonitorHandle D3D8Graphics::GetAdapterMonitor(uint32_t adapter) {
  return reinterpret_cast<gfx::MonitorHandle>(Get()->GetAdapterMonitor(adapter));
}

HRESULT D3D8Graphics::CreateDevice(uint32_t adapter, gfx::DeviceType type,
                                   gfx::WindowHandle focusWindow, uint32_t behaviour,
                                   gfx::PresentParameters* params, gfx::Device** out) {
  // Texture checks run against the format the adapter displays: the
  // desktop's in a window, the back buffer's full screen.
  D3DFORMAT adapterFormat = Native(params->BackBufferFormat);
  // For example, a windowed request with an A8R8G8B8 back buffer on an R5G6B5 desktop passes
  // R5G6B5 on, while the same request full screen passes A8R8G8B8.
  if (params->Windowed) {
    D3DDISPLAYMODE desktop = {};
    // If the desktop's mode can't be read, the back buffer's format set above stays in force and
    // creation still goes ahead.
    if (SUCCEEDED(Get()->GetAdapterDisplayMode(adapter, &desktop))) adapterFormat = desktop.Format;
  }
  // params goes on by pointer because the completed values are written back into it; the format
  // was worked out beforehand, from the caller's own request.
  return win32::CreateDevice(Get(), adapter, Native(type), reinterpret_cast<HWND>(focusWindow),
                             behaviour, adapterFormat, params, out);
}

}  // namespace win32
