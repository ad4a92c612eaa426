// D3D8Graphics on Wine's IDirect3D8, through Win32SaverOs::Direct3DCreate8:
// what the shell enumerates comes back the way Direct3D reports it, and
// CreateDevice hands out the Device wrapper. (Without d3d8.dll there is no
// object at all: scr_no_direct3d.sh.)
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win32/d3d8_device.h"
#include "platform/win32/d3d8_graphics.h"
#include "platform/win32/win32_saver_os.h"

namespace {

// Puts the same questions to one adapter through the gfx::Graphics seam and through the native
// IDirect3D8 that Get() exposes, so the expected identifier and caps come from the machine itself.
// The desktop mode read early on feeds what follows: the mode search, the format checks, the
// monitor rectangle and the back buffer format. The last part creates a device on a plain popup
// window and uses it before and after the Graphics object is released. ASSERT stands where later
// lines need the result; EXPECT lets the rest run on.
TEST(D3D8Graphics, AdapterModesCapsAndADeviceAsDirect3DReportsThem) {
  win32::Win32SaverOs os(GetModuleHandleA(nullptr));
  gfx::Graphics* graphics = os.Direct3DCreate8(220);
  ASSERT_NE(graphics, nullptr) << "no Direct3D 8";
  auto* d3d = static_cast<win32::D3D8Graphics*>(graphics)->Get();
  ASSERT_GE(graphics->GetAdapterCount(), 1u);

  gfx::AdapterIdentifier id;
  ASSERT_EQ(graphics->GetAdapterIdentifier(0, gfx::ENUM_NO_WHQL_LEVEL, &id), S_OK);
  D3DADAPTER_IDENTIFIER8 native = {};
  d3d->GetAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &native);
  EXPECT_STREQ(id.Description, native.Description);
  EXPECT_EQ(id.VendorId, native.VendorId);
  // The native identifier is a 16-byte GUID, so a raw compare also checks that the bytes keep
  // their order on the way into the portable struct.
  EXPECT_EQ(std::memcmp(id.DeviceIdentifier, &native.DeviceIdentifier, 16), 0);

  // The desktop mode, and the same mode among the adapter's modes.
  gfx::DisplayMode desktop;
  ASSERT_EQ(graphics->GetAdapterDisplayMode(0, &desktop), S_OK);
  EXPECT_EQ(desktop.Width, uint32_t(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(desktop.Height, uint32_t(GetSystemMetrics(SM_CYSCREEN)));
  bool listed = false;
  for (uint32_t m = 0; m < graphics->GetAdapterModeCount(0); ++m) {
    gfx::DisplayMode mode;
    ASSERT_EQ(graphics->EnumAdapterModes(0, m, &mode), S_OK);
    // The refresh rate is left out, so a mode listed at several rates matches at whichever comes
    // first. The loop runs on after a match because each index below the count must enumerate with
    // S_OK.
    listed |= mode.Width == desktop.Width && mode.Height == desktop.Height &&
              mode.Format == desktop.Format;
  }
  EXPECT_TRUE(listed);
  gfx::DisplayMode beyond;
  // Valid indices run from 0 to the count minus 1, so the count itself is the first one that must
  // fail.
  EXPECT_TRUE(FAILED(graphics->EnumAdapterModes(0, graphics->GetAdapterModeCount(0), &beyond)));

  // Format checks pass Direct3D's answers through, failures included.
  EXPECT_EQ(graphics->CheckDeviceType(0, gfx::DeviceType::HAL, desktop.Format, desktop.Format,
                                      true),
            S_OK);
  EXPECT_EQ(graphics->CheckDeviceFormat(0, gfx::DeviceType::HAL, desktop.Format,
                                        gfx::Usage::DEPTHSTENCIL, gfx::ResourceType::SURFACE,
                                        gfx::Format::D16),
            S_OK);
  // The code MRVA names no real format, so a wrapper that answered success on its own would be
  // caught here.
  EXPECT_TRUE(FAILED(graphics->CheckDeviceFormat(0, gfx::DeviceType::HAL, desktop.Format, 0,
                                                 gfx::ResourceType::TEXTURE,
                                                 gfx::Format(gfx::MakeFourCC('M', 'R', 'V', 'A')))));
  EXPECT_EQ(graphics->CheckDepthStencilMatch(0, gfx::DeviceType::HAL, desktop.Format,
                                             desktop.Format, gfx::Format::D16),
            S_OK);

  gfx::Caps caps;
  ASSERT_EQ(graphics->GetDeviceCaps(0, gfx::DeviceType::HAL, &caps), S_OK);
  D3DCAPS8 nativeCaps = {};
  d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &nativeCaps);
  EXPECT_EQ(caps.Type, gfx::DeviceType::HAL);
  EXPECT_EQ(caps.DevCaps, nativeCaps.DevCaps);
  EXPECT_EQ(caps.Caps2, nativeCaps.Caps2);
  EXPECT_EQ(caps.VertexShaderVersion, nativeCaps.VertexShaderVersion);
  EXPECT_EQ(caps.MaxTextureWidth, nativeCaps.MaxTextureWidth);

  // The adapter's monitor is the one the desktop lies on.
  const os::Rect screen{0, 0, int32_t(desktop.Width), int32_t(desktop.Height)};
  // DEFAULTTONULL gives null for a rectangle that touches no monitor, so a match cannot come from
  // falling back to the primary one.
  EXPECT_EQ(graphics->GetAdapterMonitor(0),
            os.MonitorFromRect(screen, os::MonitorFlags::DEFAULTTONULL));

  // A windowed device, its back buffer sized by Direct3D from the window.
  HWND window = CreateWindowExA(0, "STATIC", "graphics test", WS_POPUP, 0, 0, 320, 200, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  gfx::PresentParameters pp;
  pp.BackBufferWidth = pp.BackBufferHeight = 0;
  pp.BackBufferFormat = desktop.Format;
  pp.SwapEffect = gfx::SWAPEFFECT_COPY_VSYNC;
  pp.hDeviceWindow = window;
  pp.Windowed = true;
  pp.EnableAutoDepthStencil = true;
  // The same depth format the checks above asked about, paired with the desktop format.
  pp.AutoDepthStencilFormat = gfx::Format::D16;
  gfx::Device* device = nullptr;
  ASSERT_EQ(graphics->CreateDevice(0, gfx::DeviceType::HAL,
                                   reinterpret_cast<gfx::WindowHandle>(window),
                                   gfx::Behaviour::SOFTWARE_VERTEXPROCESSING, &pp, &device),
            S_OK);
  ASSERT_NE(device, nullptr);
  EXPECT_NE(win32::NativeDevice(device), nullptr) << "the Device wrapper";
  // The size went in as 0 x 0 and comes back through pp. A WS_POPUP window without a border has a
  // client area as large as itself, hence exactly 320 x 200.
  EXPECT_EQ(pp.BackBufferWidth, 320u);
  EXPECT_EQ(pp.BackBufferHeight, 200u);
  EXPECT_TRUE(device->SupportsTextureFormat(gfx::Format::A8R8G8B8));
  EXPECT_EQ(device->TestCooperativeLevel(), S_OK);
  EXPECT_EQ(device->Present(), S_OK);
  // The device holds the Direct3D object: releasing ours first is safe.
  graphics->Release();
  EXPECT_EQ(device->Clear(0, nullptr, gfx::ClearFlags::TARGET, 0, 1.0f, 0), S_OK);
  device->Release();
  // The window goes last because the device presents into it for as long as it lives.
  DestroyWindow(window);
}

}  // namespace
