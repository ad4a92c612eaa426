// Linux entry point: the command line as the saver parses it, and the Test
// mode's window with the saver loop drawing the underwater scene.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <memory>
#include <span>

#include "app/saver_frames.h"
#include "platform/linux/gl_device.h"
#include "platform/linux/gl_window.h"
#include "platform/linux/sdl_events.h"
#include "shell/command_line.h"
#include "shell/frame_loop.h"
#include "shell/saver_timer.h"

namespace {

constexpr char kWindowTitle[] = "Marevia 3D Screensaver";

// The command line as the system would hand it to the saver: the program
// name (quoted when it has a space), then the arguments.
std::string CommandLine(int argc, char** argv) {
  std::string line;
  std::string program = argc > 0 ? argv[0] : "marevia";
  line = program.find(' ') != std::string::npos ? "\"" + program + "\"" : program;
  for (int i = 1; i < argc; ++i) {
    line += ' ';
    line += argv[i];
  }
  return line;
}

// Test-only: stop after this many presented frames, as if the window had
// been closed. Never part of the saver's command line.
long FrameLimit() {
  const char* v = std::getenv("MAREVIA_TEST_FRAMES");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n > 0) ? n : 0;
}

// Test-only: with MAREVIA_REPORT_FIRST_FRAME=1, the time from start to the
// first presented frame goes to stderr. Never part of the saver's command line.
std::chrono::steady_clock::time_point g_mainStart;

// How long the process has existed, from its start time in /proc (clock ticks).
double ProcessAgeMs() {
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (!f) return -1;
  char buf[1024];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  const char* p = std::strrchr(buf, ')');
  if (!p) return -1;
  unsigned long long start = 0;
  int field = 2;  // p ends the second field, the program name
  for (const char* c = p + 1; *c; ++c) {
    if (*c == ' ' && ++field == 22) {
      start = std::strtoull(c + 1, nullptr, 10);
      break;
    }
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return (double(now.tv_sec) + double(now.tv_nsec) / 1e9 -
          double(start) / double(sysconf(_SC_CLK_TCK))) * 1e3;
}

class FirstFrameReport : public gl::PresentTarget {
 public:
  explicit FirstFrameReport(gl::PresentTarget* target) : target_(target) {}
  void DrawableSize(int* width, int* height) override { target_->DrawableSize(width, height); }
  void Swap() override {
    target_->Swap();
    if (reported_) return;
    reported_ = true;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                          g_mainStart).count();
    std::fprintf(stderr,
                 "marevia: first frame presented %.1f ms after main (process age %.0f ms)\n", ms,
                 ProcessAgeMs());
  }

 private:
  gl::PresentTarget* target_;
  bool reported_ = false;
};

bool ReportFirstFrame() {
  const char* v = std::getenv("MAREVIA_REPORT_FIRST_FRAME");
  return v && std::strcmp(v, "1") == 0;
}

// The scene's frame hooks, plus the test-only frame limit.
class TestWindowFrames : public app::SaverFrames {
 public:
  TestWindowFrames(std::span<shell::RenderUnit> units, const shell::FrameTimes* times,
                   linuxos::SdlEventPump* pump, long limit)
      : app::SaverFrames(units, times, app::SceneSettings{}), pump_(pump), limit_(limit) {}
  void DrawFrame() override {
    app::SaverFrames::DrawFrame();
    if (limit_ > 0 && ++frames_ >= limit_) pump_->PostQuit();
  }

 private:
  linuxos::SdlEventPump* pump_;
  long limit_;
  long frames_ = 0;
};

int RunTestWindow() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s: no display (%s)\n", kWindowTitle, SDL_GetError());
    return 1;
  }
  std::string error;
  gl::GlWindow* window = gl::GlWindow::Create(kWindowTitle, 600, 400, true, &error);
  if (!window) {
    std::fprintf(stderr, "%s: cannot open the window (%s)\n", kWindowTitle, error.c_str());
    SDL_Quit();
    return 1;
  }
  int w = 600, h = 400;
  window->DrawableSize(&w, &h);
  FirstFrameReport report(window);
  gl::PresentTarget* target = ReportFirstFrame() ? static_cast<gl::PresentTarget*>(&report)
                                                 : window;
  gl::GlDevice* device = nullptr;
  if (FAILED(gl::GlDevice::Create(uint32_t(w), uint32_t(h), gfx::Format::D16, target, &device))) {
    std::fprintf(stderr, "%s: no OpenGL 3.3 device\n", kWindowTitle);
    delete window;
    SDL_Quit();
    return 1;
  }

  shell::RenderUnit unit;
  unit.device = device;
  unit.windowed = true;
  unit.objectsReset = true;
  unit.presentParameters.BackBufferWidth = uint32_t(w);
  unit.presentParameters.BackBufferHeight = uint32_t(h);

  TestWindowFrames* frames = nullptr;
  linuxos::SdlEventPump pump([&] {
    // WM_DESTROY in Test mode: EndSaver releases the unit and posts quit.
    if (frames) frames->OnDeviceLost();
    if (unit.device) {
      unit.device->Release();
      unit.device = nullptr;
    }
    pump.PostQuit();
  });
  shell::FrameTimes times;
  std::span<shell::RenderUnit> units(&unit, 1);
  auto hooks = std::make_unique<TestWindowFrames>(units, &times, &pump, FrameLimit());
  frames = hooks.get();
  hooks->BuildUnit(0);

  shell::SaverTimer(shell::TimerCommand::Start);
  shell::RunSaverLoop(pump, *hooks, units, &times);

  hooks->OnDeviceLost();
  // The scenes release their device objects before the device goes.
  hooks.reset();
  if (unit.device) unit.device->Release();
  delete window;
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  g_mainStart = std::chrono::steady_clock::now();
  intptr_t parent = 0;
  shell::SaverMode mode = shell::ParseArguments(CommandLine(argc, argv).c_str(), &parent);
  switch (mode) {
    case shell::SaverMode::Test: return RunTestWindow();
    case shell::SaverMode::Config:
      std::puts("Marevia 3D Screensaver: the configuration dialog is not built yet on Linux.");
      return 0;
    case shell::SaverMode::Preview:
      std::puts("Marevia 3D Screensaver: the preview mode is not built yet on Linux.");
      return 0;
    case shell::SaverMode::Full:
      std::puts("Marevia 3D Screensaver: the full-screen mode is not built yet on Linux; "
                "try /t for the test window.");
      return 0;
    case shell::SaverMode::PasswordChange:
      std::puts("Marevia 3D Screensaver: there is no saver password on Linux.");
      return 0;
  }
  return 0;
}
