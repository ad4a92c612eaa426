// LinuxSaverOs and GlGraphics on a real X server (skipped without one):
// the message order the saver loop relies on, timers, closing the test
// window, the monitor calls, adapters and a windowed device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gfx/vs_assembler.h"
#include "platform/linux/x11/linux_saver_os.h"
#include "resources/strings.h"

namespace {

using linuxos::LinuxSaverOs;

struct Recorder : os::WindowProcedure {
  LinuxSaverOs* os = nullptr;
  std::vector<uint32_t> messages;
  std::vector<uintptr_t> timers;  // the ids of the timer messages
  intptr_t HandleMessage(gfx::WindowHandle w, uint32_t m, uintptr_t wp, intptr_t lp) override {
    if (m != os::WM::PAINT && m != os::WM::SIZE) messages.push_back(m);
    if (m == os::WM::TIMER) timers.push_back(wp);
    return os->DefaultHandling(w, m, wp, lp);
  }
};

class SaverOsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!os.Open(nullptr, &error)) GTEST_SKIP() << error;
    rec.os = &os;
    os.RegisterSaverClass(&rec);
  }
  // Everything pending, up to the quit message.
  bool Drain() {
    bool quit = false;
    while (os.PeekAndDispatch(&quit))
      if (quit) return true;
    return false;
  }
  // A windowed device (back buffer 0 x 0: the client area) on a new test window.
  HRESULT WindowedDevice(gfx::Graphics* g, const os::Rect& rect, gfx::Device** out) {
    gfx::DisplayMode desktop;
    if (FAILED(g->GetAdapterDisplayMode(0, &desktop))) return E_FAIL;
    gfx::WindowHandle w = os.CreateSaverWindow(os::WindowKind::Test, rect, 0, "t");
    if (!w) return E_FAIL;
    gfx::PresentParameters pp;
    pp.hDeviceWindow = reinterpret_cast<void*>(w);
    pp.Windowed = true;
    pp.BackBufferFormat = desktop.Format;
    return g->CreateDevice(0, gfx::DeviceType::HAL, w, gfx::Behaviour::HARDWARE_VERTEXPROCESSING,
                           &pp, out);
  }
  LinuxSaverOs os;
  Recorder rec;
};

// The no-Direct3D text keeps its advice for Windows and names, on a line of
// its own, what this system lacks; every other text is the table's.
TEST(LinuxSaverOsStrings, TheNoDirect3DTextNamesOpenGL) {
  LinuxSaverOs os;
  const std::string seed = resources::FindString(resources::IDS_ERR_NODIRECT3D);
  EXPECT_EQ(os.LoadString(resources::IDS_ERR_NODIRECT3D), seed + "\nSu questo sistema manca OpenGL 3.3.");
  EXPECT_EQ(os.LoadString(resources::IDS_ERR_CREATEDEVICE), resources::FindString(resources::IDS_ERR_CREATEDEVICE));
}

TEST_F(SaverOsTest, PostedMessagesComeBeforeQuitAndTimersTick) {
  gfx::WindowHandle w = os.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0, "t");
  ASSERT_NE(w, 0u);
  os.PostMessage(w, os::WM::USER);
  os.PostQuitMessage();
  os.PostMessage(w, os::WM::USER + 1);
  EXPECT_TRUE(Drain());
  ASSERT_GE(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0], os::WM::USER);
  EXPECT_EQ(rec.messages[1], os::WM::USER + 1);

  rec.messages.clear();
  os.SetTimer(w, 1, 30);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rec.messages.empty() && std::chrono::steady_clock::now() < until) {
    Drain();
    os.Sleep(5);
  }
  ASSERT_FALSE(rec.messages.empty());
  EXPECT_EQ(rec.messages[0], os::WM::TIMER);
  os.KillTimer(w, 1);
  Drain();
  rec.timers.clear();
  // A timer of three periods of the killed one: by the time it fires, the
  // killed one would have fired too.
  os.SetTimer(w, 2, 90);
  until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  auto fired = [this](uintptr_t id) { return std::count(rec.timers.begin(), rec.timers.end(), id) > 0; };
  while (!fired(2) && std::chrono::steady_clock::now() < until) {
    Drain();
    os.Sleep(5);
  }
  os.KillTimer(w, 2);
  ASSERT_TRUE(fired(2));
  EXPECT_FALSE(fired(1));
}

TEST_F(SaverOsTest, TestWindowHasItsClientAreaAndClosingDestroysIt) {
  gfx::WindowHandle w = os.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0,
                                             "Marevia 3D Screensaver");
  ASSERT_NE(w, 0u);
  os::Rect r{};
  ASSERT_TRUE(os.GetClientRect(w, &r));
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 400);
  // WM_CLOSE's default handling destroys the window: WM_DESTROY at once.
  os.PostMessage(w, os::WM::CLOSE);
  Drain();
  ASSERT_GE(rec.messages.size(), 2u);
  EXPECT_EQ(rec.messages[0], os::WM::CLOSE);
  EXPECT_EQ(rec.messages[1], os::WM::DESTROY);
  // GetMessage for a window that is gone reads nothing more.
  EXPECT_FALSE(os.GetAndDispatch(w));
}

TEST_F(SaverOsTest, MonitorCallsAgreeWithEachOther) {
  std::vector<gfx::MonitorHandle> seen;
  for (uint32_t i = 0;; ++i) {
    os::DisplayDevice dev;
    if (!os.GetDisplayDevice(i, &dev)) break;
    EXPECT_TRUE(dev.StateFlags & os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP);
    EXPECT_EQ(bool(dev.StateFlags & os::DisplayDeviceFlags::PRIMARY_DEVICE), i == 0);
    EXPECT_GT(std::strlen(dev.DeviceString), 0u);
    const os::DisplaySettings& set = dev.current;
    EXPECT_GT(set.PelsWidth, 0u);
    os::Rect rect{set.PositionX, set.PositionY, set.PositionX + int32_t(set.PelsWidth),
                  set.PositionY + int32_t(set.PelsHeight)};
    gfx::MonitorHandle m = os.MonitorFromRect(rect, os::MonitorFlags::DEFAULTTONULL);
    EXPECT_NE(m, 0u);
    os::MonitorInfo info;
    ASSERT_TRUE(os.GetMonitorInfo(m, &info));
    EXPECT_EQ(info.rcMonitor.right - info.rcMonitor.left, int32_t(set.PelsWidth));
    seen.push_back(m);
  }
  EXPECT_EQ(seen.size(), os.Displays().size());
  os::MonitorInfo info;
  EXPECT_FALSE(os.GetMonitorInfo(0, &info));
}

TEST_F(SaverOsTest, AdaptersModesCapsAndAWindowedDevice) {
  gfx::Graphics* g = os.Direct3DCreate8(220);
  if (!g) GTEST_SKIP() << "no OpenGL 3.3 core context here";
  ASSERT_EQ(g->GetAdapterCount(), os.Displays().size());
  gfx::AdapterIdentifier id;
  ASSERT_EQ(g->GetAdapterIdentifier(0, 0, &id), S_OK);
  EXPECT_GT(std::strlen(id.Description), 0u);
  uint32_t modes = g->GetAdapterModeCount(0);
  ASSERT_GE(modes, 2u);
  EXPECT_EQ(modes % 2, 0u);
  gfx::DisplayMode desktop, m0, m1;
  ASSERT_EQ(g->GetAdapterDisplayMode(0, &desktop), S_OK);
  ASSERT_EQ(g->EnumAdapterModes(0, 0, &m0), S_OK);
  ASSERT_EQ(g->EnumAdapterModes(0, 1, &m1), S_OK);
  EXPECT_EQ(m0.Format, gfx::Format::X8R8G8B8);
  EXPECT_EQ(m1.Format, gfx::Format::R5G6B5);
  EXPECT_NE(g->EnumAdapterModes(0, modes, &m0), S_OK);
  gfx::Caps caps;
  ASSERT_EQ(g->GetDeviceCaps(0, gfx::DeviceType::HAL, &caps), S_OK);
  EXPECT_EQ(caps.VertexShaderVersion, gfx::VS_VERSION_1_1);
  EXPECT_TRUE(caps.DevCaps & gfx::DevCaps::HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(caps.Caps2 & gfx::Caps2::CANRENDERWINDOWED);
  EXPECT_NE(g->GetDeviceCaps(0, gfx::DeviceType::SW, &caps), S_OK);
  EXPECT_EQ(g->CheckDeviceType(0, gfx::DeviceType::HAL, desktop.Format, desktop.Format, true), S_OK);
  EXPECT_NE(g->CheckDeviceType(0, gfx::DeviceType::SW, desktop.Format, desktop.Format, true), S_OK);
  for (gfx::Format f : {gfx::Format::D16, gfx::Format::D24X8, gfx::Format::D32})
    EXPECT_EQ(g->CheckDeviceFormat(0, gfx::DeviceType::HAL, desktop.Format,
                                   gfx::Usage::DEPTHSTENCIL, gfx::ResourceType::SURFACE, f),
              S_OK);
  EXPECT_NE(g->CheckDeviceFormat(0, gfx::DeviceType::HAL, desktop.Format, gfx::Usage::DEPTHSTENCIL,
                                 gfx::ResourceType::SURFACE, gfx::Format::D15S1),
            S_OK);
  EXPECT_EQ(g->GetAdapterMonitor(0), os.Displays()[0].handle);

  gfx::WindowHandle w = os.CreateSaverWindow(os::WindowKind::Test, {50, 50, 650, 450}, 0, "t");
  ASSERT_NE(w, 0u);
  gfx::PresentParameters pp;
  pp.hDeviceWindow = reinterpret_cast<void*>(w);
  pp.Windowed = true;
  pp.BackBufferFormat = desktop.Format;
  pp.AutoDepthStencilFormat = gfx::Format::D16;
  gfx::Device* dev = nullptr;
  ASSERT_EQ(g->CreateDevice(0, gfx::DeviceType::HAL, w, gfx::Behaviour::HARDWARE_VERTEXPROCESSING,
                            &pp, &dev),
            S_OK);
  gfx::Surface* back = nullptr;
  ASSERT_EQ(dev->GetBackBuffer(0, gfx::BackBufferType::MONO, &back), S_OK);
  gfx::SurfaceDesc desc;
  back->GetDesc(&desc);
  back->Release();
  EXPECT_EQ(desc.Width, 600u);  // 0 x 0: the client area
  EXPECT_EQ(desc.Height, 400u);
  EXPECT_EQ(dev->Clear(0, nullptr, gfx::ClearFlags::TARGET, 0xFF204060, 1.0f, 0), S_OK);
  EXPECT_EQ(dev->Present(), S_OK);
  EXPECT_EQ(dev->TestCooperativeLevel(), S_OK);
  dev->Release();

  // Full screen only in the display's own modes.
  gfx::PresentParameters full = pp;
  full.Windowed = false;
  full.BackBufferWidth = 123;
  full.BackBufferHeight = 45;
  EXPECT_EQ(g->CreateDevice(0, gfx::DeviceType::HAL, w, gfx::Behaviour::HARDWARE_VERTEXPROCESSING,
                            &full, &dev),
            D3DERR_NOTAVAILABLE);
  EXPECT_EQ(dev, nullptr);
  g->Release();
}

// A unit's device answers as the GlDevice behind it: it reads back the stage
// states the status overlay puts back, and reads a vertex program's tokens
// only as far as the caller says they go.
TEST_F(SaverOsTest, AUnitDeviceAnswersEveryCallAsItsGlDevice) {
  gfx::Graphics* g = os.Direct3DCreate8(220);
  if (!g) GTEST_SKIP() << "no OpenGL 3.3 core context here";
  gfx::Device* dev = nullptr;
  ASSERT_EQ(WindowedDevice(g, {50, 50, 650, 450}, &dev), S_OK);
  uint32_t op = 0;
  ASSERT_EQ(dev->SetTextureStageState(0, gfx::TextureStageState::COLOROP, 4), S_OK);
  EXPECT_EQ(dev->GetTextureStageState(0, gfx::TextureStageState::COLOROP, &op), S_OK);
  EXPECT_EQ(op, 4u);

  std::vector<uint32_t> fn;
  const char text[] = "vs.1.1\nmov oPos, v0\n";
  ASSERT_EQ(gfx::AssembleVertexShader(text, std::strlen(text), &fn), S_OK);
  const uint32_t decl[] = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT4),
                           gfx::VSD::End()};
  uint32_t handle = 0;
  EXPECT_EQ(dev->CreateVertexShaderSized(decl, 3, fn.data(), fn.size() - 1, &handle, 0),
            D3DERR_INVALIDCALL)
      << "the end token lies past the length given";
  EXPECT_EQ(handle, 0u);
  ASSERT_EQ(dev->CreateVertexShaderSized(decl, 3, fn.data(), fn.size(), &handle, 0), S_OK);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(dev->DeleteVertexShader(handle), S_OK);
  dev->Release();
  g->Release();
}

// Two units' devices in one process, as on two monitors: each device's
// resources live in its own context, whichever context is current when they
// are used or released. Texture and buffer names are per context, so the
// first of each on one device has the name of the first on the other.
TEST_F(SaverOsTest, ResourcesOfTwoDevicesStayInTheirOwnContexts) {
  gfx::Graphics* g = os.Direct3DCreate8(220);
  if (!g) GTEST_SKIP() << "no OpenGL 3.3 core context here";
  gfx::Device* dev[2] = {};
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(WindowedDevice(g, {50 + 300 * i, 50, 330 + 300 * i, 250}, &dev[i]), S_OK);
  // Each device's first texture and buffer, filled with a pattern of its own.
  gfx::Texture* tex[2] = {};
  gfx::VertexBuffer* vb[2] = {};
  const uint32_t pattern[2] = {0xFF112233, 0xFF445566};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(dev[i]->CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED,
                                    &tex[i]),
              S_OK);
    gfx::LockedRect lr;
    ASSERT_EQ(tex[i]->LockRect(0, &lr, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = pattern[i];
    ASSERT_EQ(tex[i]->UnlockRect(0), S_OK);
    ASSERT_EQ(dev[i]->CreateVertexBuffer(64, 0, 0, gfx::Pool::MANAGED, &vb[i]), S_OK);
    uint8_t* bytes = nullptr;
    ASSERT_EQ(vb[i]->Lock(0, 0, &bytes, 0), S_OK);
    std::memset(bytes, 0x30 + i, 64);
    ASSERT_EQ(vb[i]->Unlock(), S_OK);
  }
  // The second device's context is current while the first's objects go.
  dev[1]->Clear(0, nullptr, gfx::ClearFlags::TARGET, 0xFF000000, 1.0f, 0);
  tex[0]->Release();
  vb[0]->Release();
  dev[0]->Clear(0, nullptr, gfx::ClearFlags::TARGET, 0xFF000000, 1.0f, 0);
  gfx::LockedRect lr;
  ASSERT_EQ(tex[1]->LockRect(0, &lr, nullptr, 0), S_OK);
  EXPECT_EQ(*static_cast<uint32_t*>(lr.pBits), pattern[1]);
  tex[1]->UnlockRect(0);
  uint8_t* bytes = nullptr;
  ASSERT_EQ(vb[1]->Lock(0, 0, &bytes, 0), S_OK);
  EXPECT_EQ(bytes[0], 0x31);
  EXPECT_EQ(bytes[63], 0x31);
  vb[1]->Unlock();
  tex[1]->Release();
  vb[1]->Release();
  for (gfx::Device* d : dev) d->Release();
  g->Release();
}

}  // namespace
