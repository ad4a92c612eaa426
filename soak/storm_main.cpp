// marevia-storm [CYCLES]: device reset and scene rebuild cycles (default
// 100) on the real device of this build (OpenGL on Linux, Direct3D 8 on
// Windows), each followed by a frame. Every frame must be the picture of the
// first (a program deleted behind the renderer's back shows there), and
// after the last cycle nothing may be left on the device: no vertex program
// and no GL object (Linux) or no resource holding the device (Windows).
// Prints the live objects, the GL names in use, our heap, the system's heaps,
// the private commit and the resident set every tenth of the run.
// MAREVIA_STORM_DUMP=1 writes each cycle's picture (storm_cycleN.png);
// MAREVIA_STORM_NO_RESET=1 rebuilds without resetting the device.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "app/vivev_screensaver.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "gfx/ref.h"
#include "platform/common/png_writer.h"
#include "soak/counting_device.h"
#include "soak/process_memory.h"
#include "shell/device_choice.h"

#ifdef _WIN32
#include "platform/win32/d3d8_device.h"
#include "platform/win32/d3d8_graphics.h"
#include "platform/win32/image_readback.h"
#include "platform/win32/saver_window_class.h"
#else
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include "platform/linux/gl/gl_device.h"
#include "platform/linux/gl/gl_window.h"
#endif

namespace {

constexpr uint32_t kWidth = 320, kHeight = 240;
uint32_t Seed() { return 7; }

#ifdef _WIN32
struct Platform {
  HWND window = nullptr;
  gfx::Ref<gfx::Graphics> graphics;
  gfx::Ref<gfx::Device> device;
  gfx::PresentParameters params;
  bool Open() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    win32::RegisterSaverClass(instance, DefWindowProcA);
    window = CreateWindowExA(0, win32::kSaverWindowClass, "marevia-storm", WS_POPUP, 0, 0,
                             kWidth, kHeight, nullptr, nullptr, instance, nullptr);
    std::unique_ptr<win32::Direct3D8> runtime(win32::Direct3D8::Create());
    if (!window || !runtime) return false;
    graphics = gfx::Ref<gfx::Graphics>::Adopt(new win32::D3D8Graphics(std::move(runtime)));
    // The device the saver's test window would get.
    shell::WindowedDevice opened;
    if (FAILED(shell::OpenWindowedDevice(*graphics, app::SaverDeviceRules(), D3DADAPTER_DEFAULT,
                                         reinterpret_cast<gfx::WindowHandle>(window), kWidth,
                                         kHeight, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, &opened)))
      return false;
    params = opened.params;
    device = std::move(opened.device);
    return bool(device);
  }
  // References on the device beyond our own: every live resource holds one.
  long LiveObjects() {
    IDirect3DDevice8* native = win32::NativeDevice(device.Get());
    native->AddRef();
    return long(native->Release()) - 1;
  }
  // GL names wined3d holds (textures, buffers, programs, shaders,
  // framebuffers, renderbuffers among the first 20000 of each), when its
  // context is current on this thread: with Wine's Direct3D "csmt" off.
  // -1 otherwise.
  long GlNames() {
    static HMODULE gl = LoadLibraryA("opengl32.dll");
    using CurrentFn = void*(WINAPI*)();
    using IsFn = unsigned char(WINAPI*)(unsigned);
    auto proc = [](const char* name) {
      return gl ? reinterpret_cast<void*>(GetProcAddress(gl, name)) : nullptr;
    };
    auto current = reinterpret_cast<CurrentFn>(proc("wglGetCurrentContext"));
    auto getProc = reinterpret_cast<void*(WINAPI*)(const char*)>(proc("wglGetProcAddress"));
    if (!current || !getProc || !current()) return -1;
    IsFn is[6] = {reinterpret_cast<IsFn>(proc("glIsTexture")),
                  reinterpret_cast<IsFn>(getProc("glIsBuffer")),
                  reinterpret_cast<IsFn>(getProc("glIsProgram")),
                  reinterpret_cast<IsFn>(getProc("glIsShader")),
                  reinterpret_cast<IsFn>(getProc("glIsFramebuffer")),
                  reinterpret_cast<IsFn>(getProc("glIsRenderbuffer"))};
    long n = 0;
    for (IsFn f : is)
      if (f)
        for (unsigned name = 1; name <= 20000; ++name) n += f(name) ? 1 : 0;
    return n;
  }
  // Direct3D 8 cannot list its vertex shaders: counted on their way through.
  long LivePrograms(const soak::CountingDevice& counting) { return counting.LivePrograms(); }
  std::vector<uint8_t> Picture() {
    win32::RgbImage image;
    win32::ReadBackBuffer(*device, &image);
    return image.rgb;
  }
  void Close() {
    device.Reset();
    graphics.Reset();
    if (window) DestroyWindow(window);
  }
};
#else
struct Platform {
  gl::GlWindow* window = nullptr;
  gl::GlDevice* glDevice = nullptr;  // the same object as device
  gfx::Ref<gfx::Device> device;
  gfx::PresentParameters params;
  bool Open() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    std::string error;
    window = gl::GlWindow::Create("marevia-storm", 64, 64, false, &error);
    if (!window) return false;
    if (FAILED(gl::GlDevice::Create(kWidth, kHeight, gfx::Format::D16, nullptr, &glDevice)))
      return false;
    device = gfx::Ref<gfx::Device>::Adopt(glDevice);
    params.BackBufferWidth = kWidth;
    params.BackBufferHeight = kHeight;
    return true;
  }
  // GL names in use (buffers, textures, programs, shaders, vertex arrays,
  // framebuffers, renderbuffers) among the first 20000 of each kind.
  long LiveObjects() {
    long n = 0;
    for (GLuint name = 1; name <= 20000; ++name)
      n += glIsBuffer(name) + glIsTexture(name) + glIsProgram(name) + glIsShader(name) +
           glIsVertexArray(name) + glIsFramebuffer(name) + glIsRenderbuffer(name);
    return n;
  }
  // The GL device deletes its programs on a reset, so GL itself is asked.
  long LivePrograms(const soak::CountingDevice&) {
    long n = 0;
    for (GLuint name = 1; name <= 20000; ++name) n += glIsProgram(name);
    return n;
  }
  long GlNames() { return LiveObjects(); }
  std::vector<uint8_t> Picture() { return glDevice->ReadBackBufferRGBA(); }
  void Close() {
    device.Reset();
    delete window;
    SDL_Quit();
  }
};
#endif

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::atoi(argv[1]) : 100;
  if (cycles < 10) {
    std::fprintf(stderr, "usage: marevia-storm [CYCLES >= 10]\n");
    return 2;
  }
  Platform platform;
  if (!platform.Open()) {
    std::fprintf(stderr, "marevia-storm: no device\n");
    return 1;
  }
  soak::CountingDevice counting(platform.device.Get());
  core::VirtualClock clock;
  app::RunState run = app::FreshRunState();
  run.clock = &clock;
  run.buildSeed = &Seed;
  const app::RunStateScope scope(run);
  gfx::SurfaceDesc bb;
  bb.Width = kWidth;
  bb.Height = kHeight;
  // One whole cycle first: what the device makes for itself on first use
  // (its fixed-function programs, for one) stays with it and is not the
  // scene's. What the storm leaves beyond that is.
  {
    auto warmUp = std::make_unique<app::SceneUnits>();
    warmUp->OnUnitSelected(0);
    warmUp->OnDeviceReset(&counting, bb, 5, 5, scene::ViewKind::Center);
    warmUp->DrawFrame(&counting, 1.0f);
    platform.Picture();
    warmUp->OnDeviceLost(&counting);
  }
  platform.device->Reset(&platform.params);
  const long baseline = platform.LiveObjects();
  const long baselinePrograms = platform.LivePrograms(counting);
  core::CrtSrand(1);
  int status = 0;
  std::printf("%6s %10s %8s %9s %12s %12s %11s %10s\n", "cycle", "live", "programs",
              "gl_names", "heap_bytes", "os_heaps", "commit_kib", "rss_kib");
  {
    auto units = std::make_unique<app::SceneUnits>();
    units->OnUnitSelected(0);
    std::vector<uint8_t> first;
    long liveAtTenth = -1, programsAtStart = 0;
    for (int c = 0; c <= cycles; ++c) {
      if (c > 0) {
        units->OnDeviceLost(&counting);
        if (!std::getenv("MAREVIA_STORM_NO_RESET") && FAILED(platform.device->Reset(&platform.params))) {
          std::fprintf(stderr, "marevia-storm: reset failed in cycle %d\n", c);
          status = 1;
          break;
        }
      }
      if (FAILED(units->OnDeviceReset(&counting, bb, 5, 5, scene::ViewKind::Center))) status = 1;
      units->DrawFrame(&counting, 1.0f);  // the same moment every cycle: the same picture
      std::vector<uint8_t> picture = platform.Picture();
      if (std::getenv("MAREVIA_STORM_DUMP")) {
        const std::string name = "storm_cycle" + std::to_string(c) + ".png";
        std::vector<uint8_t> copy = picture;
        const uint32_t channels = uint32_t(picture.size() / (kWidth * kHeight));
        png::WritePng(name, kWidth, kHeight, [&](uint32_t y, uint8_t* rgb) {
          for (uint32_t x = 0; x < kWidth; ++x)
            for (int k = 0; k < 3; ++k) rgb[x * 3 + k] = copy[(size_t(y) * kWidth + x) * channels + k];
          return true;
        }, nullptr);
      }
      if (c == 0) first = picture;
      else if (picture != first) {
        size_t differing = 0;
        for (size_t i = 0; i < picture.size() && i < first.size(); ++i) differing += picture[i] != first[i];
        std::fprintf(stderr,
                     "marevia-storm: cycle %d draws another picture (%zu bytes differ, %d "
                     "creations refused so far)\n",
                     c, differing, counting.FailedCalls());
        status = 1;
      }
      if (c % (cycles / 10) == 0) {
        const long live = platform.LiveObjects() - baseline;
        std::printf("%6d %10ld %8ld %9ld %12zu %12zu %11zu %10zu\n", c, live,
                    platform.LivePrograms(counting) - baselinePrograms, platform.GlNames(),
                    soak::HeapInUse(),
                    soak::SystemHeapBytes(), soak::CommittedKiB(), soak::ResidentKiB());
        std::fflush(stdout);
        if (c == cycles / 10) liveAtTenth = live;
        else if (c > cycles / 10 && live != liveAtTenth) status = 1;
      }
      const long programs = platform.LivePrograms(counting) - baselinePrograms;
      if (c == 0) programsAtStart = programs;
      else if (programs != programsAtStart) status = 1;
    }
    units->OnDeviceLost(&counting);
  }
  // Bindings the device holds go with a reset.
  platform.device->Reset(&platform.params);
  const long left = platform.LiveObjects() - baseline;
  const long programs = platform.LivePrograms(counting) - baselinePrograms;
  std::printf("after release: live %ld, programs %ld\n", left, programs);
  if (left != 0 || programs != 0) status = 1;
  platform.Close();
  std::printf("%s\n", status ? "FAIL" : "ok");
  return status;
}
