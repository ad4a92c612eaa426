// The Windows back-end on Wine's Direct3D 8: the device seam on a real device
// (resources, vertex programs from raw tokens, the background read back), and
// "Marevia 3D.scr /t" as a process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/vivev_screensaver.h"
#include "assets/asset_table.h"
#include "platform/win32/d3d8_device.h"
#include "platform/win32/d3d8_graphics.h"
#include "platform/win32/image_readback.h"
#include "platform/win32/saver_window_class.h"
#include "render/renderer.h"
#include "shell/device_choice.h"

namespace {

// A hidden window with the windowed device the saver's test window would
// get, its back buffer lockable to be read.
class D3D8DeviceTest : public ::testing::Test {
 protected:
  // The background test's rows and columns follow from this size: 400 / 2.9 and 400 / 1.9 give its
  // band edges, and 599 and 399 are the last column and row.
  static constexpr uint32_t kWidth = 600, kHeight = 400;

  // A failed ASSERT leaves only this function; gtest then skips the test body but still calls
  // TearDown, which must cope with whatever was made so far.
  void SetUp() override {
    window_ = CreateWindowExA(0, "STATIC", "device test", WS_POPUP, 0, 0, kWidth, kHeight,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    std::unique_ptr<win32::Direct3D8> runtime(win32::Direct3D8::Create());
    ASSERT_NE(runtime, nullptr) << "d3d8.dll or Direct3DCreate8 missing";
    graphics_ = gfx::Ref<gfx::Graphics>::Adopt(new win32::D3D8Graphics(std::move(runtime)));
    ASSERT_EQ(shell::OpenWindowedDevice(*graphics_, app::SaverDeviceRules(), D3DADAPTER_DEFAULT,
                                        reinterpret_cast<gfx::WindowHandle>(window_), kWidth,
                                        kHeight, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, &opened_),
              S_OK);
    // A borrowed pointer for short calls in the tests; opened_.device holds the reference, so
    // device_ must not be released or used after that is reset.
    device_ = opened_.device.Get();
    choice_ = opened_.choice;
  }
  // Runs from the inside out: the device goes before the graphics object it came from, and the
  // window it draws to goes last. The window check covers a SetUp that failed at its first step.
  void TearDown() override {
    device_ = nullptr;
    opened_.device.Reset();
    graphics_.Reset();
    if (window_) DestroyWindow(window_);
  }

  HWND window_ = nullptr;
  gfx::Ref<gfx::Graphics> graphics_;
  shell::WindowedDevice opened_;
  shell::WindowedChoice choice_;
  gfx::Device* device_ = nullptr;
};

TEST_F(D3D8DeviceTest, ChoosesADepthBufferAndVertexProcessingThatRunsPrograms) {
  const gfx::Format candidates[] = {gfx::Format::D16, gfx::Format::D24X8, gfx::Format::D24S8,
                                    gfx::Format::D24X4S4, gfx::Format::D32};
  EXPECT_NE(std::find(std::begin(candidates), std::end(candidates), choice_.depthFormat),
            std::end(candidates));
  // Direct3D 8 creates no device without one of the vertex processing flags, so zero would mean
  // the choice was never filled in.
  EXPECT_NE(choice_.behaviour, 0u);
  EXPECT_TRUE(device_->SupportsTextureFormat(gfx::Format::A8R8G8B8));
  // A made-up four-character code must be refused; this shows that the query above does not simply
  // say yes to everything.
  EXPECT_FALSE(device_->SupportsTextureFormat(gfx::Format(gfx::MakeFourCC('M', 'R', 'V', 'A'))));
}

// The renderer's background on an otherwise empty frame: its clear, then
// its quads where nothing was drawn.
TEST_F(D3D8DeviceTest, BackgroundReadsBackAsTheTwoAtmosphereColours) {
  {
    // The inner block destroys the renderer before the picture is read, and so well before the
    // fixture lets go of the device it was given.
    auto renderer = render::CreateRenderer(device_, assets::id::kCausticFrames, render::kDeepColour,
                                           render::kLightColour, 3);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    renderer->DrawBackground();
    renderer->DrawBackgroundQuads();
    ASSERT_EQ(device_->EndScene(), S_OK);
  }
  // Read straight after EndScene with no Present in between, since presenting need not keep the
  // back buffer's contents.
  win32::RgbImage image;
  ASSERT_EQ(win32::ReadBackBuffer(*device_, &image), S_OK);
  ASSERT_EQ(image.width, kWidth);
  ASSERT_EQ(image.height, kHeight);

  // Light down to H / 2.9 (137.9), a gradient to H / 1.9 (210.5), deep below.
  for (uint32_t x : {0u, 299u, 599u}) {
    // Row 136 lies just above the band's upper edge at 137.9 and row 212 just below its lower edge
    // at 210.5, so these rows must match exactly, with no tolerance for the gradient.
    for (uint32_t y : {0u, 60u, 136u}) EXPECT_EQ(image.Pixel(x, y), render::kLightColour) << x << "," << y;
    for (uint32_t y : {212u, 300u, 399u}) EXPECT_EQ(image.Pixel(x, y), render::kDeepColour) << x << "," << y;
  }
  // The band fades without steps back up: every channel falls monotonically.
  uint32_t previous = image.Pixel(10, 137);
  // Starts from row 137, still plain light, and ends at 211, already plain deep, so both joins of
  // the band are compared as well as its inside.
  for (uint32_t y = 138; y <= 211; ++y) {
    const uint32_t p = image.Pixel(10, y);
    // Red, green and blue are compared one by one: compared as a whole number, a fall in red would
    // hide a rise in green or blue.
    for (int shift : {16, 8, 0})
      EXPECT_LE((p >> shift) & 0xFF, (previous >> shift) & 0xFF) << "row " << y;
    previous = p;
  }
  // The band's centre is (137.9 + 210.5) / 2 = 174.2. Red there should be halfway between 0x71
  // (113) and 0x46 (70), which is 91.5; the tolerance of 3 accepts 89 to 94.
  const uint32_t middle = image.Pixel(10, 174);
  EXPECT_NEAR(double((middle >> 16) & 0xFF), (0x71 + 0x46) / 2.0, 3.0);
}

TEST_F(D3D8DeviceTest, ResourcesPassThroughAndKeepTheirContents) {
  gfx::Texture* texture = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 0, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED,
                                   &texture),
            S_OK);
  EXPECT_EQ(texture->GetLevelCount(), 3u);  // a full chain: 4, 2, 1
  gfx::SurfaceDesc desc;
  // Each level halves the one above, so level 1 of a 4 by 4 texture is 2 wide; format and pool are
  // the same as those asked for at creation.
  ASSERT_EQ(texture->GetLevelDesc(1, &desc), S_OK);
  EXPECT_EQ(desc.Width, 2u);
  EXPECT_EQ(desc.Format, gfx::Format::A8R8G8B8);
  EXPECT_EQ(desc.Pool, gfx::Pool::MANAGED);
  gfx::LockedRect locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  // Element 1 is the second pixel of the first row, so the test needs no row pitch to find it
  // again.
  static_cast<uint32_t*>(locked.pBits)[1] = 0x12345678;
  ASSERT_EQ(texture->UnlockRect(0), S_OK);
  // The second lock must return what the first one wrote: a managed texture keeps its contents in
  // system memory between locks.
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, gfx::LockFlags::READONLY), S_OK);
  EXPECT_EQ(static_cast<uint32_t*>(locked.pBits)[1], 0x12345678u);
  texture->UnlockRect(0);
  EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
  texture->Release();  // the device keeps its own reference to the real texture
  // Clearing the stage makes the device drop its reference, so the texture does not stay alive
  // until the fixture ends.
  EXPECT_EQ(device_->SetTexture(0, nullptr), S_OK);

  gfx::VertexBuffer* vb = nullptr;
  ASSERT_EQ(device_->CreateVertexBuffer(96, gfx::Usage::WRITEONLY, 0x112, gfx::Pool::MANAGED, &vb),
            S_OK);
  gfx::BufferDesc bd;
  ASSERT_EQ(vb->GetDesc(&bd), S_OK);
  EXPECT_EQ(bd.Size, 96u);
  EXPECT_EQ(bd.FVF, 0x112u);
  EXPECT_EQ(bd.Type, gfx::ResourceType::VERTEXBUFFER);
  gfx::IndexBuffer* ib = nullptr;
  ASSERT_EQ(device_->CreateIndexBuffer(12, 0, gfx::Format::INDEX16, gfx::Pool::MANAGED, &ib), S_OK);
  // The same description struct is filled again, this time by the index buffer: a vertex buffer is
  // told by its FVF, an index buffer by its format.
  ASSERT_EQ(ib->GetDesc(&bd), S_OK);
  EXPECT_EQ(bd.Format, gfx::Format::INDEX16);
  EXPECT_EQ(bd.Size, 12u);
  EXPECT_EQ(device_->SetIndices(ib, 0), S_OK);
  // Unbound before the Release calls below, so that the device holds no reference to the index
  // buffer.
  EXPECT_EQ(device_->SetIndices(nullptr, 0), S_OK);
  vb->Release();
  ib->Release();

  gfx::CubeTexture* cube = nullptr;
  ASSERT_EQ(device_->CreateCubeTexture(8, 1, 0, gfx::Format::X8R8G8B8, gfx::Pool::MANAGED, &cube),
            S_OK);
  EXPECT_EQ(cube->GetType(), gfx::ResourceType::CUBETEXTURE);
  // NEGATIVE_Z is the last of the six faces, so a face number that is lost or cut short on the way
  // to the real device would show here.
  ASSERT_EQ(cube->LockRect(gfx::CubeFace::NEGATIVE_Z, 0, &locked, nullptr, 0), S_OK);
  // A row holds 8 pixels of 4 bytes, 32 in all; the driver may pad rows, so a larger pitch is
  // accepted.
  EXPECT_GE(locked.Pitch, 32);
  cube->UnlockRect(gfx::CubeFace::NEGATIVE_Z, 0);
  cube->Release();

  uint32_t value = 0;
  ASSERT_EQ(device_->SetRenderState(gfx::RenderState::FOGCOLOR, 0x468E94), S_OK);
  // A pure device keeps no render states that can be asked for, so the value is read back only on
  // the other kinds.
  if (!(choice_.behaviour & D3DCREATE_PUREDEVICE)) {
    ASSERT_EQ(device_->GetRenderState(gfx::RenderState::FOGCOLOR, &value), S_OK);
    EXPECT_EQ(value, 0x468E94u);
  }
}

// A vs.1.1 program given as raw tokens: oPos = v0, oD0 = c0.
TEST_F(D3D8DeviceTest, VertexProgramFromTokensDrawsWithItsConstant) {
  // Register v0 takes three floats from stream 0, 12 bytes a vertex, which the stride given to
  // SetStreamSource must match. The missing w is filled with 1, so positions pass through as clip
  // space with no perspective divide to change them.
  const uint32_t declaration[] = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT3),
                                  gfx::VSD::End()};
  const uint32_t program[] = {
      0xFFFE0101,                          // vs.1.1
      0x00000001, 0xC00F0000, 0x90E40000,  // mov oPos, v0
      0x00000001, 0xD00F0000, 0xA0E40000,  // mov oD0, c0
      0x0000FFFF,
  };
  uint32_t handle = 0;
  // Both lengths count tokens, not bytes: 3 for the declaration, and 8 for the program (version,
  // two instructions of 3 tokens each, end token).
  ASSERT_EQ(device_->CreateVertexShaderSized(declaration, std::size(declaration), program,
                                             std::size(program), &handle, 0), S_OK);
  EXPECT_EQ(handle & 1u, 1u) << "program handles are odd, FVF codes even";

  // One triangle over the whole viewport, in clip space.
  const float vertices[] = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
  gfx::VertexBuffer* vb = nullptr;
  // The FVF is 0 because the layout comes from the shader declaration; the size is 3 vertices of
  // 12 bytes, 36.
  ASSERT_EQ(device_->CreateVertexBuffer(sizeof(vertices), gfx::Usage::WRITEONLY, 0,
                                        gfx::Pool::MANAGED, &vb),
            S_OK);
  uint8_t* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, 0), S_OK);
  std::memcpy(data, vertices, sizeof(vertices));
  vb->Unlock();

  // Chosen so that each channel differs: red 255, green 127.5, blue 63.75. Swapped channels would
  // fail the checks below, and their tolerance of 1 allows rounding either way.
  const float colour[4] = {1.0f, 0.5f, 0.25f, 1.0f};
  // Cleared to black, so a pixel the triangle misses cannot pass for the constant's colour.
  device_->Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, 0, 1.0f, 0);
  ASSERT_EQ(device_->BeginScene(), S_OK);
  // With culling, depth test, fog and lighting off, nothing but the program's oD0 decides the
  // pixel, whatever states the device started with.
  device_->SetRenderState(gfx::RenderState::CULLMODE, gfx::CULL::NONE);
  device_->SetRenderState(gfx::RenderState::ZENABLE, 0);
  device_->SetRenderState(gfx::RenderState::FOGENABLE, 0);
  device_->SetRenderState(gfx::RenderState::LIGHTING, 0);
  ASSERT_EQ(device_->SetVertexShader(handle), S_OK);
  ASSERT_EQ(device_->SetVertexShaderConstant(0, colour, 1), S_OK);
  ASSERT_EQ(device_->SetStreamSource(0, vb, 12), S_OK);
  // The long edge from (-1, 3) to (3, -1) runs through (1, 1), the viewport's corner, so this
  // single triangle covers the whole square from -1 to 1.
  ASSERT_EQ(device_->DrawPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, 1), S_OK);
  ASSERT_EQ(device_->EndScene(), S_OK);
  // Unbinding the stream first lets the Release below free the buffer rather than leave it held by
  // the device.
  device_->SetStreamSource(0, nullptr, 0);
  vb->Release();

  win32::RgbImage image;
  ASSERT_EQ(win32::ReadBackBuffer(*device_, &image), S_OK);
  // The first, a middle and the last row: together they show that the triangle reaches both the
  // top and the bottom edge.
  for (uint32_t y : {0u, 200u, 399u}) {
    const uint32_t p = image.Pixel(300, y);
    EXPECT_EQ((p >> 16) & 0xFF, 255u);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 127.5, 1.0);
    EXPECT_NEAR(double(p & 0xFF), 63.75, 1.0);
  }
  EXPECT_EQ(device_->DeleteVertexShader(handle), S_OK);
}

// "Marevia 3D.scr" as the system starts it.
class ScrProcess {
 public:
  explicit ScrProcess(const char* arguments) {
    // The path is quoted because the file name contains a space; with no application name given,
    // CreateProcess takes the program from this first quoted part.
    std::string line = std::string("\"") + MAREVIA_SCR_PATH + "\" " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    // The environment argument is null, so the child inherits this process's variables;
    // EnvironmentVariable relies on that.
    started_ = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi_);
  }
  // A process that outlives its test, for instance after a failed ASSERT, is ended here so that it
  // cannot disturb later tests. When the start failed there are no handles to close.
  ~ScrProcess() {
    if (!started_) return;
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }
  bool Started() const { return started_; }
  // The exit code, or -1 when it still runs after the timeout.
  long WaitExit(DWORD milliseconds) {
    // Any result but a finished process gives -1. An exit code of 0xFFFFFFFF would also read as
    // -1, since long has 32 bits on Windows.
    if (WaitForSingleObject(pi_.hProcess, milliseconds) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return long(code);
  }
  bool Running() { return WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD Id() const { return pi_.dwProcessId; }

 private:
  bool started_ = false;
  PROCESS_INFORMATION pi_ = {};
};

// The saver window of that process (not one of another test's).
HWND WaitForSaverWindow(ScrProcess& scr) {
  // Carries the wanted process id in and the window out through the LPARAM, because a lambda with
  // captures cannot be a Win32 callback.
  struct Search {
    DWORD process;
    HWND found;
  } search = {scr.Id(), nullptr};
  // Polls up to 300 times with 50 ms between, about 15 seconds, and gives up early with null if
  // the process has already ended.
  for (int i = 0; i < 300 && scr.Running(); ++i) {
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          char name[64] = {};
          DWORD process = 0;
          GetWindowThreadProcessId(w, &process);
          if (process == s->process && GetClassNameA(w, name, sizeof(name)) &&
              std::strcmp(name, win32::kSaverWindowClass) == 0) {
            s->found = w;
            // Returning FALSE stops the enumeration at the first match; TRUE goes on to the next
            // window.
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) {
      char title[64] = {};
      GetWindowTextA(search.found, title, sizeof(title));
      // An EXPECT, so a wrong title fails the test but the window is still returned and the caller
      // can go on to close it.
      EXPECT_STREQ(title, win32::kWindowTitle);
      return search.found;
    }
    Sleep(50);
  }
  return nullptr;
}

// Sets a variable for as long as the object lives, for children started meanwhile. It must be made
// before the ScrProcess that should see it. The destructor removes the variable, and the name is
// kept as a pointer, so it must outlive the object, as a string literal does.
class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    SetEnvironmentVariableA(name, value);
  }
  ~EnvironmentVariable() { SetEnvironmentVariableA(name_, nullptr); }

 private:
  const char* name_;
};

TEST(ScrTestMode, OpensTheTestWindowAndEndsWhenItIsClosed) {
  ScrProcess scr("/t");
  ASSERT_TRUE(scr.Started());
  HWND window = WaitForSaverWindow(scr);
  ASSERT_NE(window, nullptr) << "no D3DSaverWndClass window";

  RECT client;
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right - client.left, 600);
  EXPECT_EQ(client.bottom - client.top, 400);
  const LONG_PTR style = GetWindowLongPtrA(window, GWL_STYLE);
  // WS_CAPTION is made of two bits, so the masked value is compared with the whole constant; a
  // test for non-zero would pass with only a border.
  for (LONG_PTR bit : {LONG_PTR(WS_CAPTION), LONG_PTR(WS_SYSMENU), LONG_PTR(WS_MINIMIZEBOX)})
    EXPECT_EQ(style & bit, bit);
  // Compared as a whole, so an extra class style fails as well as a missing one.
  EXPECT_EQ(GetClassLongPtrA(window, GCL_STYLE), ULONG_PTR(CS_HREDRAW | CS_VREDRAW));

  // Input does not end Test mode; closing the window does.
  Sleep(500);
  PostMessageA(window, WM_KEYDOWN, VK_SPACE, 0);
  PostMessageA(window, WM_LBUTTONDOWN, 0, 0);
  // Eight moves of 20 pixels each, x from 10 to 150: real travel, not the jitter of a resting
  // mouse.
  for (int i = 0; i < 8; ++i) PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(10 + 20 * i, 10));
  Sleep(500);
  EXPECT_TRUE(scr.Running());
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(scr.WaitExit(30000), 0);
}

TEST(ScrTestMode, StopsAfterTheTestFrameCount) {
  // Declared outside the loop so that both processes inherit it. Nobody closes their windows here,
  // so the frame count is what must end them; otherwise WaitExit gives -1 after a minute.
  EnvironmentVariable frames("MAREVIA_TEST_FRAMES", "30");
  // The switch must work with a slash or a dash and in either case.
  for (const char* arguments : {"/t", "-T"}) {
    ScrProcess scr(arguments);
    ASSERT_TRUE(scr.Started());
    EXPECT_EQ(scr.WaitExit(60000), 0) << arguments;
  }
}

// A dialog of that process (class "#32770"), or null.
HWND FindDialogOf(DWORD process) {
  // Works like the search in WaitForSaverWindow but makes one pass only; the caller does the
  // repeating.
  struct Search {
    DWORD process;
    HWND found;
  } search = {process, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        char name[16] = {};
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        // A hidden dialog does not count, so the caller sends its cancel only to one that is
        // already on screen.
        if (owner == s->process && IsWindowVisible(w) && GetClassNameA(w, name, sizeof(name)) &&
            std::strcmp(name, "#32770") == 0) {
          s->found = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

TEST(ScrTestMode, ConfigurationAndPasswordChangeOpenNoSaverWindowAndEnd) {
  // The password change finds no provider under Wine and ends at once; the
  // configuration ends when its dialog (if the build has one) is cancelled.
  for (const char* arguments : {"", "/c", "/c:5678", "/a"}) {
    ScrProcess scr(arguments);
    ASSERT_TRUE(scr.Started());
    long code = -1;
    // Up to 600 waits of 50 ms, about 30 seconds. The loop ends as soon as WaitExit gives
    // something other than -1, and code keeps that value for the check below.
    for (int i = 0; i < 600 && (code = scr.WaitExit(50)) == -1; ++i) {
      // Posted, not sent, so a busy dialog cannot block the test. It may be posted again on later
      // rounds until the process ends.
      if (HWND dialog = FindDialogOf(scr.Id())) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    }
    EXPECT_EQ(code, 0) << arguments;
  }
}

// This program carries the saver's resource script too (the class test is
// with the SaverOs tests).
TEST(SaverResources, IconStringAndManifest) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(win32::kIconId));
  // GetIconInfo hands over new copies of the colour and mask bitmaps, which the caller must
  // delete. The icon itself comes shared from LoadIcon and is not destroyed.
  ICONINFO info = {};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAP bm = {};
  GetObjectA(info.hbmColor, sizeof(bm), &bm);
  EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  char text[64] = {};
  // LoadString returns the length without the closing null: 7 + 1 + 2 + 1 + 11 = 22 characters.
  EXPECT_EQ(LoadStringA(instance, 1000, text, sizeof(text)), 22);
  EXPECT_STREQ(text, "Marevia 3D Screensaver");
  HRSRC manifest = FindResourceA(nullptr, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  ASSERT_NE(manifest, nullptr);
  const char* xml = static_cast<const char*>(LockResource(LoadResource(nullptr, manifest)));
  // Resource data has no closing null, so the string is built with the resource's own size.
  const std::string body(xml, SizeofResource(nullptr, manifest));
  EXPECT_NE(body.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(body.find("version=\"6.0.0.0\""), std::string::npos);
}

// What Explorer and the loader read from the saver's own file: File
// Properties' details, icon 101 at each view's size, and the Italian
// resources found by a system in English.
class ScrFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mapped as data only: the saver's code does not run and its imports are not resolved, but its
    // resources can be read.
    scr_ = LoadLibraryExA(MAREVIA_SCR_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(scr_, nullptr) << MAREVIA_SCR_PATH;
  }
  void TearDown() override {
    if (scr_) FreeLibrary(scr_);
  }
  HMODULE scr_ = nullptr;
};

TEST_F(ScrFile, VersionDetailsInItalianFromTheProjectVersion) {
  DWORD unused = 0;
  const DWORD size = GetFileVersionInfoSizeA(MAREVIA_SCR_PATH, &unused);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(MAREVIA_SCR_PATH, 0, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // VerQueryValue returns pointers into block, so block must stay unchanged while fixed and value
  // are in use.
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: version 1.2 gives 0x00010002. In the next value the patch
  // is the high word and the fourth number is 0, so a patch of 3 gives 0x00030000.
  const DWORD ms = MAKELONG(MAREVIA_VERSION_MINOR, MAREVIA_VERSION_MAJOR);
  const DWORD ls = MAKELONG(0, MAREVIA_VERSION_PATCH);
  EXPECT_EQ(fixed->dwFileVersionMS, ms);
  EXPECT_EQ(fixed->dwFileVersionLS, ls);
  EXPECT_EQ(fixed->dwProductVersionMS, ms);
  EXPECT_EQ(fixed->dwProductVersionLS, ls);
  EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
  // Only bits set in the mask are valid, so the flags are masked before they are compared.
  EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u);  // a release, not a debug build

  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are a single pair of words, language and code page: the file declares just one
  // translation.
  ASSERT_EQ(length, 4u);
  EXPECT_EQ(static_cast<const WORD*>(value)[0], MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN));
  EXPECT_EQ(static_cast<const WORD*>(value)[1], 1252);

  const struct {
    const char* key;
    const char* text;
  } details[] = {
      {"CompanyName", "Quillon Software"},       {"FileDescription", "Marevia 3D Screensaver"},
      {"FileVersion", MAREVIA_VERSION},          {"ProductName", "Marevia 3D"},
      {"ProductVersion", MAREVIA_VERSION},       {"OriginalFilename", "Marevia 3D.scr"},
      {"LegalCopyright", "Copyright \xA9 " MAREVIA_COPYRIGHT_YEAR " gli autori di Marevia 3D"},
  };
  for (const auto& d : details) {
    // The block's name is that pair in hexadecimal: 0410 for Italian and 04E4 for code page 1252.
    // A change of either in the resource script must be made here too.
    const std::string key = std::string("\\StringFileInfo\\041004E4\\") + d.key;
    ASSERT_TRUE(VerQueryValueA(block.data(), key.c_str(), &value, &length)) << d.key;
    EXPECT_STREQ(static_cast<const char*>(value), d.text) << d.key;
  }
}

TEST_F(ScrFile, IconHasAnImageOfEachExplorerSize) {
  HRSRC group = FindResourceA(scr_, MAKEINTRESOURCEA(win32::kIconId), MAKEINTRESOURCEA(14));
  ASSERT_NE(group, nullptr);
  // The group holds only a directory of sizes and ids; each image is a resource of its own, found
  // below by the id picked from this directory.
  auto* directory = static_cast<BYTE*>(LockResource(LoadResource(scr_, group)));
  for (int side : {16, 32, 48, 256}) {
    SCOPED_TRACE(side);
    // The image the system picks for that size, decoded at its own size
    // (the 256 pixel one is a PNG).
    const int id = LookupIconIdFromDirectoryEx(directory, TRUE, side, side, LR_DEFAULTCOLOR);
    HRSRC found = FindResourceA(scr_, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(3));
    ASSERT_NE(found, nullptr);
    // Width and height are 0 and LR_DEFAULTSIZE is not set, so the image keeps its stored size and
    // the checks below see the real one.
    HICON icon = CreateIconFromResourceEx(static_cast<BYTE*>(LockResource(LoadResource(scr_, found))),
                                          SizeofResource(scr_, found), TRUE, 0x00030000, 0, 0,
                                          LR_DEFAULTCOLOR);
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm = {};
    GetObjectA(info.hbmColor, sizeof(bm), &bm);
    // For a size the group lacks, the system picks the nearest image instead of failing; its width
    // would differ from side and be caught here.
    EXPECT_EQ(bm.bmWidth, side);
    EXPECT_EQ(bm.bmHeight, side);
    // The fish's body, left of its stripe, is orange at every size.
    BITMAPINFO bi = {};
    // The negative height asks for rows from the top down, so a pixel's index is simply row * side
    // + column.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), side, -side, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::vector<uint32_t> pixels(size_t(side) * side);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(dc, info.hbmColor, 0, side, pixels.data(), &bi, DIB_RGB_COLORS), side);
    ReleaseDC(nullptr, dc);
    // The point is row 19, column 13 on a 32 pixel grid, scaled to the size: for 16 it is row 9,
    // column 6, index 150; for 256 it is row 152, column 104.
    const uint32_t p = pixels[size_t(side * 19 / 32) * side + size_t(side * 13 / 32)];
    // Red must exceed blue by more than 100 rather than match one exact colour, as the shade may
    // vary between the sizes.
    EXPECT_GT(int(p >> 16 & 0xFF), int(p & 0xFF) + 100) << std::hex << p;
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Unlike an icon from LoadIcon, this one was created for the caller and must be destroyed,
    // once in each round.
    DestroyIcon(icon);
  }
}

TEST_F(ScrFile, ItalianResourcesLoadOnAnEnglishSystem) {
  const LANGID english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
  const LANGID italian = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);
  // Makes this thread look for English first, so the lookups below that name no language must fall
  // back to the Italian resources.
  SetThreadUILanguage(english);
  SetThreadLocale(MAKELCID(english, SORT_DEFAULT));
  for (int dialog : {106, 200, 201, 2214}) {
    // FindResourceEx takes the type before the name, FindResource the name before the type; hence
    // the swapped arguments in these two lines. The first asks for Italian outright, the second
    // leaves the choice to the system.
    EXPECT_NE(FindResourceExA(scr_, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(dialog), italian), nullptr) << dialog;
    EXPECT_NE(FindResourceA(scr_, MAKEINTRESOURCEA(dialog), MAKEINTRESOURCEA(5)), nullptr) << dialog;
  }
  char text[128] = {};
  EXPECT_GT(LoadStringA(scr_, 1000, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "Marevia 3D Screensaver");
  EXPECT_GT(LoadStringA(scr_, 2112, text, sizeof(text)), 0);
  EXPECT_STREQ(text, "Preview non disponibile");
  HANDLE icon = LoadImageA(scr_, MAKEINTRESOURCEA(win32::kIconId), IMAGE_ICON, 32, 32, 0);
  EXPECT_NE(icon, nullptr);
  // Loaded without LR_SHARED, so the icon belongs to the test and must be destroyed.
  if (icon) DestroyIcon(static_cast<HICON>(icon));
  EXPECT_NE(FindResourceA(scr_, MAKEINTRESOURCEA(102), "DDS"), nullptr);
}

}  // namespace
