// marevia-snapshot: renders one moment of the saver to a PNG, headless
// (a hidden SDL window gives the OpenGL context; the device draws offscreen).
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/moment.h"
#include "app/snapshot_options.h"
#include "assets/embedded_source.h"
#include "assets/picture_prefetch.h"
#include "gfx/forwarding_device.h"
#include "platform/common/png_writer.h"
#include "platform/common/program_assets.h"
#include "platform/linux/gl/gl_device.h"
#include "platform/linux/gl/gl_window.h"
#include "platform/linux/snapshot_moment.h"
#include "scene/scene.h"

namespace {

// MAREVIA_FLUSH_PASSES, a measuring aid: the driver finishes each pass's work
// when the next pass binds its vertex program (or FVF), in EndOfPass, where
// callgrind can cut its count (--dump-after=*GlDevice::Present*); each
// finished pass's program goes to stderr in order, and the last pass is
// finished by the read-back. The flushes add some work of their own.
class PassFlushingDevice : public gfx::ForwardingDevice {
 public:
  explicit PassFlushingDevice(gfx::Device* target) : target_(target) {}
  HRESULT SetVertexShader(uint32_t handleOrFvf) override {
    if (handleOrFvf != program_ && drawn_) EndOfPass();
    program_ = handleOrFvf;
    return ForwardingDevice::SetVertexShader(handleOrFvf);
  }
  HRESULT DrawPrimitive(gfx::PrimitiveType type, uint32_t start, uint32_t count) override {
    drawn_ = true;
    return ForwardingDevice::DrawPrimitive(type, start, count);
  }
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t minIndex, uint32_t vertices,
                               uint32_t startIndex, uint32_t count) override {
    drawn_ = true;
    return ForwardingDevice::DrawIndexedPrimitive(type, minIndex, vertices, startIndex, count);
  }
  HRESULT Present() override {
    if (drawn_) EndOfPass();
    return S_OK;
  }

 protected:
  gfx::Device* Target() override { return target_; }

 private:
  __attribute__((noinline)) void EndOfPass() {
    std::fprintf(stderr, "marevia-snapshot: pass of program 0x%08X\n", unsigned(program_));
    target_->Present();
    drawn_ = false;
  }
  gfx::Device* target_;
  uint32_t program_ = 0;
  bool drawn_ = false;
};

bool EnvironmentFlag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::strcmp(v, "0") != 0;
}

// Both places that notice a stop, after rendering and after writing, share this message and exit
// status.
int Interrupted() {
  std::fprintf(stderr, "marevia-snapshot: interrupted; nothing was written\n");
  return app::SnapshotStopStatus();
}

}  // namespace

int main(int argc, char** argv) {
  assets::InstallEmbeddedAssetSource(&platform::ProgramAssets());
  app::SnapshotOptions options;
  std::string error;
  if (!app::ParseSnapshotOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "marevia-snapshot: %s\n%s", error.c_str(), app::kSnapshotUsage);
    return 2;
  }
  snapshot::InstallStopHandlers();
  // The scene's pictures decode while SDL and the context open.
  const std::unique_ptr<assets::PicturePrefetch> prefetch = scene::PrefetchScenePictures();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The tool draws through GLX on an X display; a probe of Wayland first
  // would only print libwayland's complaints (SDL_VIDEODRIVER still wins).
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "marevia-snapshot: no display (%s); run it under xvfb-run\n",
                 SDL_GetError());
    return 1;
  }
  gl::GlWindow* window = gl::GlWindow::Create("marevia-snapshot", 64, 64, false, &error);
  if (!window) {
    std::fprintf(stderr, "marevia-snapshot: no OpenGL 3.3 context (%s)\n", error.c_str());
    SDL_Quit();
    return 1;
  }
  gl::GlDevice* device = nullptr;
  int status = 1;
  if (SUCCEEDED(gl::GlDevice::Create(options.width, options.height, gfx::Format::D16, nullptr,
                                     &device))) {
    app::MomentOptions moment = app::ToMomentOptions(options);
    app::AttachSnapshotProgress(&moment);
    moment.discardFirstDraw = EnvironmentFlag("MAREVIA_DISCARD_FIRST_DRAW");
    std::unique_ptr<PassFlushingDevice> passes;
    if (EnvironmentFlag("MAREVIA_FLUSH_PASSES")) passes = std::make_unique<PassFlushingDevice>(device);
    gfx::Device& drawOn = passes ? *passes : *static_cast<gfx::Device*>(device);
    const HRESULT hr = app::RenderMoment(drawOn, options.width, options.height, moment);
    if (hr == app::kMomentStopped || app::SnapshotStopSignal()) {
      status = Interrupted();
    } else if (FAILED(hr)) {
      std::fprintf(stderr, "marevia-snapshot: rendering failed (0x%08X)\n", unsigned(hr));
    } else {
      const std::vector<uint8_t> rgba = device->ReadBackBufferRGBA();
      const uint32_t width = device->Width(), height = device->Height();
      const bool written =
          rgba.size() == size_t(width) * height * 4 &&
          png::WritePng(options.out, width, height,
                        png::RgbaRows(rgba, width, [] { return !app::SnapshotStopSignal(); }),
                        &error);
      if (written) {
        status = 0;
      } else if (app::SnapshotStopSignal()) {
        status = Interrupted();
      } else {
        std::fprintf(stderr, "marevia-snapshot: %s: %s\n", options.out.c_str(), error.c_str());
      }
    }
    device->Release();
  } else {
    std::fprintf(stderr, "marevia-snapshot: cannot create the OpenGL device\n");
  }
  delete window;
  SDL_Quit();
  return status;
}
