/*
 * Renders one moment off screen and saves it as a PNG. The parsed options lead to a hidden window
 * and a windowed Direct3D 8 device, the caller's renderer fills the back buffer, and its rows are
 * converted to RGB as the PNG writer asks for them. An HRESULT carries device failures and a
 * separate string carries file errors, which decides the final message and exit code. A console
 * stop request is shared through the app layer's stop signal, which is polled at each row and
 * again before the result is reported.
 */
#include "platform/win32/snapshot.h"

#include <cstdio>
#include <memory>

#include "app/moment.h"
#include "app/run_state.h"
#include "app/snapshot_options.h"
#include "app/vivev_screensaver.h"
#include "core/clock.h"
#include "platform/common/png_writer.h"
#include "platform/win32/d3d8_device.h"
#include "platform/win32/d3d8_graphics.h"
#include "platform/win32/image_readback.h"
#include "platform/win32/saver_window_class.h"
#include "shell/device_choice.h"

namespace win32 {

HRESULT RenderSceneMoment(gfx::Device& device, const app::SnapshotOptions& options) {
  // The moment brings its own virtual clock and seeding.
  app::MomentOptions m = app::ToMomentOptions(options);
  app::AttachSnapshotProgress(&m);
  return app::RenderMoment(device, options.width, options.height, m);
}

namespace {

// Ctrl-C, Ctrl-Break and closing the console stop the run like SIGINT.
BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    // Windows runs this handler on its own thread, beside the rendering. For Ctrl-C and
    // Ctrl-Break, returning TRUE keeps the default handler from ending the process at once.
    app::RequestSnapshotStop(2);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

bool WriteBackBufferPng(gfx::Device& device, const std::string& path, HRESULT* hr,
                        std::string* error) {
  gfx::Surface* back = nullptr;
  *hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(*hr)) return false;
  gfx::SurfaceDesc desc;
  gfx::LockedRect locked;
  *hr = back->GetDesc(&desc);
  if (SUCCEEDED(*hr)) *hr = back->LockRect(&locked, nullptr, gfx::LockFlags::READONLY);
  if (FAILED(*hr)) {
    back->Release();
    return false;
  }
  // Row by row from the locked surface: no copy of the whole picture.
  bool badFormat = false;
  const bool written = png::WritePng(
      path, desc.Width, desc.Height,
      [&](uint32_t y, uint8_t* rgb) {
        if (app::SnapshotStopSignal()) return false;
        // Rows are Pitch bytes apart, which may exceed the pixel data: 100 pixels of 16 bits fill
        // 200 bytes, but with a Pitch of 256 row 3 starts at byte 768.
        const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
        if (!ConvertRowToRgb(desc.Format, row, desc.Width, rgb)) {
          // The writer sees the same false for a stop and for an unsupported format; this flag
          // tells them apart, and only the format becomes E_FAIL.
          badFormat = true;
          return false;
        }
        return true;
      },
      error);
  // The row callback reads the locked memory directly, so the lock has to last until WritePng
  // returns.
  back->UnlockRect();
  back->Release();
  if (badFormat) *hr = E_FAIL;
  return written;
}

int TakeSnapshot(const app::SnapshotOptions& options, MomentRenderer render) {
  SetConsoleCtrlHandler(OnConsoleStop, TRUE);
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
  // The device the saver's test window would get.
  std::unique_ptr<Direct3D8> runtime(Direct3D8::Create());
  gfx::Ref<gfx::Graphics> graphics;
  if (runtime) graphics = gfx::Ref<gfx::Graphics>::Adopt(new D3D8Graphics(std::move(runtime)));
  shell::WindowedDevice opened;
  // Starts as a failure so that a missing runtime, which skips the opening, takes the same error
  // exit.
  HRESULT hr = E_FAIL;
  if (graphics)
    hr = shell::OpenWindowedDevice(*graphics, app::SaverDeviceRules(), D3DADAPTER_DEFAULT,
                                   reinterpret_cast<gfx::WindowHandle>(window), options.width,
                                   options.height, D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, &opened);
  gfx::Device* device = opened.device.Get();
  if (FAILED(hr) || !device) {
    if (SUCCEEDED(hr)) hr = E_FAIL;
    std::fprintf(stderr, "marevia-snapshot: no Direct3D 8 device (0x%08X)\n", unsigned(hr));
    DestroyWindow(window);
    return 1;
  }

  {
    core::VirtualClock clock;
    app::RunState run = app::FreshRunState();
    run.clock = &clock;
    run.randState = options.seed;
    // Declared after the clock and run state, so it is destroyed before them.
    const app::RunStateScope scope(run);
    hr = render(*device, options);
  }
  bool written = false;
  std::string error;
  if (SUCCEEDED(hr)) written = WriteBackBufferPng(*device, options.out, &hr, &error);
  // From here `device` is dangling. The device goes before the window it was opened on.
  opened.device.Reset();
  graphics.Reset();
  DestroyWindow(window);
  if (written) return 0;
  // Tested before the other outcomes because a stop between rows leaves hr successful and would
  // otherwise be reported as a file error.
  if (hr == app::kMomentStopped || app::SnapshotStopSignal()) {
    std::fprintf(stderr, "marevia-snapshot: interrupted; nothing was written\n");
    return app::SnapshotStopStatus();
  }
  if (FAILED(hr)) {
    std::fprintf(stderr, "marevia-snapshot: rendering failed (0x%08X)\n", unsigned(hr));
  } else {
    std::fprintf(stderr, "marevia-snapshot: %s: %s\n", options.out.c_str(), error.c_str());
  }
  return 1;
}

int RunSnapshotTool(int argc, const char* const* argv, MomentRenderer render) {
  app::SnapshotOptions options;
  std::string error;
  if (!app::ParseSnapshotOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marevia-snapshot: %s\n%s", error.c_str(), app::kSnapshotUsage);
    return 2;
  }
  return TakeSnapshot(options, render);
}

}  // namespace win32
