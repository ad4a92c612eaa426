#include "platform/win32/snapshot.h"

#include <cstdio>
#include <memory>

#include "app/moment.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "gfx/current.h"
#include "platform/win32/background_frame.h"
#include "platform/win32/d3d8_device.h"
#include "platform/win32/image_readback.h"
#include "platform/win32/saver_window_class.h"

namespace win32 {

uint32_t FrameCount(double time) { return app::MomentFrameCount(time); }

HRESULT RenderSceneMoment(gfx::Device& device, core::VirtualClock&,
                          const SnapshotOptions& options) {
  // The moment brings its own virtual clock and seeding.
  app::MomentOptions m;
  m.time = options.time;
  m.seed = options.seed;
  m.view = scene::ViewKind(options.viewKind);
  m.brightness = options.brightness;
  m.speed = options.speed;
  return app::RenderMoment(device, options.width, options.height, m);
}

HRESULT RenderBackgroundMoment(gfx::Device& device, core::VirtualClock& clock,
                               const SnapshotOptions& options) {
  BackgroundFrame frame;
  HRESULT hr = frame.Build(device);
  if (FAILED(hr)) return hr;
  const uint32_t frames = FrameCount(options.time);
  for (uint32_t f = 0; f < frames; ++f) {
    if (f > 0) clock.AdvanceMs(10);
    hr = DrawBackgroundScene(device, frame);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

int TakeSnapshot(const SnapshotOptions& options, MomentRenderer render) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  RegisterSaverClass(instance, DefWindowProcA);
  // Never shown: the picture is read from the back buffer, not the screen.
  HWND window = CreateWindowExA(0, kSaverWindowClass, kWindowTitle, WS_POPUP, 0, 0,
                                int(options.width), int(options.height), nullptr, nullptr,
                                instance, nullptr);
  if (!window) {
    std::fprintf(stderr, "marevia-snapshot: cannot create the window\n");
    return 1;
  }
  std::unique_ptr<Direct3D8> d3d(Direct3D8::Create());
  WindowedChoice choice;
  gfx::Device* device = nullptr;
  HRESULT hr = E_FAIL;
  if (d3d) hr = ChooseWindowedDevice(d3d->Get(), D3DADAPTER_DEFAULT, &choice);
  if (SUCCEEDED(hr)) {
    gfx::PresentParameters params = WindowedPresentParameters(
        choice, window, options.width, options.height, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER);
    hr = CreateDevice(d3d->Get(), window, choice, &params, &device);
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "marevia-snapshot: no Direct3D 8 device (0x%08X)\n", unsigned(hr));
    DestroyWindow(window);
    return 1;
  }

  core::VirtualClock clock;
  core::SetClock(&clock);
  core::CrtSrand(options.seed);
  gfx::SetCurrentDevice(device);
  hr = render(*device, clock, options);
  RgbImage image;
  if (SUCCEEDED(hr)) hr = ReadBackBuffer(*device, &image);
  gfx::SetCurrentDevice(nullptr);
  core::SetClock(nullptr);
  device->Release();
  d3d.reset();
  DestroyWindow(window);
  if (FAILED(hr)) {
    std::fprintf(stderr, "marevia-snapshot: rendering failed (0x%08X)\n", unsigned(hr));
    return 1;
  }
  if (!WritePngFile(options.out, image)) {
    std::fprintf(stderr, "marevia-snapshot: cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}

int RunSnapshotTool(int argc, const char* const* argv, MomentRenderer render) {
  SnapshotOptions options;
  std::string error;
  if (!ParseSnapshotOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marevia-snapshot: %s\n%s", error.c_str(), kSnapshotUsage);
    return 2;
  }
  return TakeSnapshot(options, render);
}

}  // namespace win32
