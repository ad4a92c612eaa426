// Linux entry point: xscreensaver's options first (a window to draw into,
// -window, -delay), else the saver's own switches, choose the run; then the
// application object on the X11/GLX back-end, or on Wayland/EGL. SIGTERM,
// SIGINT and SIGHUP end the saver through EndSaver from the message loop
// (process/ending_signals.h).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/vivev_screensaver.h"
#include "assets/embedded_source.h"
#include "assets/picture_prefetch.h"
#include "platform/common/program_assets.h"
#include "platform/linux/glx/glx_driver_preload.h"
#include "platform/linux/gtk/gtk_dialog.h"
#include "platform/linux/process/ending_signals.h"
#include "platform/linux/process/process_limits.h"
#include "platform/linux/settings/setting_overrides.h"
#include "platform/linux/settings/settings_file.h"
#include "platform/linux/sound/sdl_audio.h"
#include "platform/linux/wayland/wayland_saver_os.h"
#include "platform/linux/x11/linux_saver_os.h"
#include "platform/linux/xscreensaver/hack_panorama.h"
#include "platform/linux/xscreensaver/surf_election.h"
#include "platform/linux/xscreensaver/xscreensaver_options.h"
#include "scene/scene.h"
#include "shell/command_line.h"
#include "shell/platform.h"

namespace {

std::chrono::steady_clock::time_point g_mainStart;

// Test-only: stop after this many presented frames, as the end of the saver
// does. Never part of the saver's command line.
long FrameLimit() {
  const char* v = std::getenv("MAREVIA_TEST_FRAMES");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long n = std::strtol(v, &end, 10);
  return (end && *end == '\0' && n > 0) ? n : 0;
}

// Test-only: with MAREVIA_REPORT_FIRST_FRAME=1 the time from start to the
// first presented frame goes to stderr.
bool ReportFirstFrame() {
  const char* v = std::getenv("MAREVIA_REPORT_FIRST_FRAME");
  return v && std::strcmp(v, "1") == 0;
}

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

// The command line: the hack's setting options hold for this run only; the
// rest is xscreensaver's and the saver's. An exit status when it ends the run.
std::optional<int> ReadCommandLine(int argc, char** argv, linuxos::SettingOverrides* overrides,
                                   linuxos::HackOptions* hack) {
  std::string error;
  std::vector<std::string> warnings;
  if (linuxos::ParseSettingOverrides(argc, argv, overrides, &error, &warnings))
    *hack = linuxos::ParseHackOptions({argv, argv + argc}, std::getenv("XSCREENSAVER_WINDOW"));
  if (int rc = linuxos::ReportCommandLine(*hack, error, warnings); rc >= 0) return rc;
  if (hack->display) setenv("DISPLAY", hack->display->c_str(), 1);
  return std::nullopt;
}

// The work that runs beside opening the display, the windows and the device.
struct EarlyWork {
  std::unique_ptr<assets::PicturePrefetch> prefetch;
  std::unique_ptr<linuxos::GlDriverPreload> driverPreload;
};

// The drawing modes decode the scene's pictures while the display, the
// windows and the device open; they are freed once the first frame is shown.
// They also load the GL driver on a thread of its own meanwhile. An exit
// status when the process limits end the run.
std::optional<int> StartEarlyWork(const linuxos::HackOptions& hack, bool wayland,
                                  linuxos::SettingOverrides* overrides, EarlyWork* early) {
  const shell::RunRequest& run = hack.run;
  std::string error;
  // The dialogs and the error box on the same compositor; a live wallpaper
  // is silent unless asked.
  if (wayland) setenv("GDK_BACKEND", "wayland", 1);
  if (hack.background && !overrides->mute) overrides->mute = 1;
  const bool drawing = shell::IsDrawingMode(run.mode);
  if (!linuxos::CheckProcessLimits(run.mode != shell::SaverMode::PasswordChange, &error)) {
    std::fprintf(stderr, "marevia: %s\n", error.c_str());
    return linuxos::kOutOfResourcesStatus;
  }
  if (drawing) {
    if (!wayland) early->driverPreload = std::make_unique<linuxos::GlDriverPreload>();
    early->prefetch = scene::PrefetchScenePictures();
  }
  return std::nullopt;
}

// Opens the chosen back-end and hands it the window options; the window
// xscreensaver handed over (0: none).
std::optional<unsigned long> OpenBackEnd(linuxos::HackOptions& hack, bool wayland,
                                         linuxos::LinuxSaverOs& x11, linuxos::WaylandSaverOs& wl) {
  shell::RunRequest& run = hack.run;
  std::string error;
  if (wayland ? !wl.Open(&error) : !x11.Open(nullptr, &error)) {
    std::fprintf(stderr, "marevia: %s\n", error.c_str());
    return std::nullopt;
  }
  if (hack.geometry) x11.SetTestWindowGeometry(*hack.geometry);
  if (hack.geometry) wl.SetTestWindowGeometry(*hack.geometry);
  wl.SetBackground(hack.background);
  const unsigned long handed =
      hack.rootWindow ? x11.RootWindowOfDefaultScreen() : hack.window.value_or(0);
  if (hack.rootWindow) run.parentWindow = intptr_t(handed);
  // xscreensaver's windows are drawn into as they are; the control panel's
  // preview parent (/p) gets a child.
  if (hack.window || hack.rootWindow) x11.SetDrawIntoParent(true);
  return handed;
}

// A preview needs a window that exists to draw into; says which is missing.
bool PreviewParentMissing(const shell::RunRequest& run, bool wayland,
                          linuxos::LinuxSaverOs& x11) {
  const shell::SaverMode mode = run.mode;
  const intptr_t parent = run.parentWindow;
  if (mode == shell::SaverMode::Preview &&
      (parent <= 0 || wayland || !x11.WindowExists(uintptr_t(parent)))) {
    // The id as it was given (decimal or 0x hex), or the number read.
    const std::string given = run.parentText.empty() ? std::to_string(long(parent)) : run.parentText;
    std::fprintf(stderr, "marevia: no window %s to draw into\n", given.c_str());
    return true;
  }
  return false;
}

// The ending signals, and what follows each presented frame: the first-frame
// report, freeing the early work, and opening the sound when this instance
// plays the surf.
void WatchFrames(app::CVivevScreensaver& saver, shell::SaverMode mode, bool elect,
                 linuxos::SdlSoundSystem& sound, EarlyWork& early, linuxos::SurfElection& surf,
                 linuxos::LinuxSaverOs& x11, linuxos::WaylandSaverOs& wl) {
  auto& prefetch = early.prefetch;
  auto& driverPreload = early.driverPreload;
  if (shell::IsDrawingMode(mode)) {
    x11.SetSignalHandler([&saver] { saver.EndSaver(); });
    wl.SetSignalHandler([&saver] { saver.EndSaver(); });
  } else
    linuxos::RestoreEndingSignals();
  long limit = FrameLimit();
  bool report = ReportFirstFrame();
  if (shell::IsDrawingMode(mode)) {
    saver.onFramePresented = [&sound, &prefetch, &driverPreload, report, elect, &surf,
                              &x11](uint32_t frames) {
      linuxos::NoteProgress();
      if (report && frames == 1) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                              g_mainStart).count();
        std::fprintf(stderr,
                     "marevia: first frame presented %.1f ms after main (process age %.0f ms)\n",
                     ms, ProcessAgeMs());
      }
      if (frames == 1) {
        prefetch.reset();
        if (driverPreload) driverPreload->Release();
      }
      // Elected: at the first frame, or later once a hack that held the surf
      // (the one the daemon replaced) has gone; looked at about once a second.
      if (linuxos::EndingSignal()) return;  // being ended: no surf now
      if (frames == 1 && !elect) sound.StartOutput();
      if (elect && sound.OutputPending() && (frames == 1 || frames % 25 == 0) &&
          surf.Claim(x11.XDisplay()))
        sound.StartOutput();
      if (report && frames == 1 && elect)
        std::fprintf(stderr, "marevia: the surf %s\n",
                     sound.OutputPending() ? "waits: another instance plays it" : "plays here");
    };
  }
  // Counted by the frame loop, which also counts the error box's frames.
  saver.endAfterFrames = uint32_t(std::min<long>(limit, UINT32_MAX));
}

}  // namespace

int main(int argc, char** argv) {
  assets::InstallEmbeddedAssetSource(&platform::ProgramAssets());
  g_mainStart = std::chrono::steady_clock::now();
  linuxos::InstallEndingSignals();
  linuxos::SettingOverrides overrides;
  linuxos::HackOptions hack;
  if (std::optional<int> rc = ReadCommandLine(argc, argv, &overrides, &hack)) return *rc;

  EarlyWork early;
  shell::RunRequest& run = hack.run;
  const bool wayland = linuxos::WaylandSaverOs::Chosen(hack);
  if (std::optional<int> rc = StartEarlyWork(hack, wayland, &overrides, &early)) return *rc;

  linuxos::LinuxSaverOs x11;
  linuxos::WaylandSaverOs wl;
  os::SaverOs& os = wayland ? static_cast<os::SaverOs&>(wl) : x11;
  const std::optional<unsigned long> opened = OpenBackEnd(hack, wayland, x11, wl);
  if (!opened) return 1;
  const unsigned long handed = *opened;
  if (PreviewParentMissing(run, wayland, x11)) return 1;
  const shell::SaverMode mode = run.mode;
  const intptr_t parent = run.parentWindow;

  linuxos::SettingsFile settingsFile(linuxos::SettingsFile::DefaultPath());
  linuxos::OverrideRegistry registry(settingsFile, overrides);
  // Drawing modes open the sound output after the first picture is shown:
  // probing the sound system must not hold the picture up.
  linuxos::SdlSoundSystem sound(shell::IsDrawingMode(mode));
  linuxos::GtkDialogHost dialogs;
  shell::Platform platform{&os, &registry, &sound, 0, &dialogs, run};
  linuxos::HackPanorama panorama;  // outlives the saver, which reads its clock
  app::CVivevScreensaver saver(platform);
  // xscreensaver's window over one monitor of several: one picture across them.
  if (mode == shell::SaverMode::Preview && hack.window) panorama.Join(x11, uintptr_t(parent), saver);
  if (hack.frameSleepMs) saver.frameSleepMs = *hack.frameSleepMs;
  saver.showFrameStatus = hack.fps;  // frame and device status, top left
  // Under xscreensaver a window over a monitor is watched: its sound opens at
  // the first frame only where this instance holds the display's surf.
  const bool elect = handed && linuxos::WindowCoversAMonitor(x11.XDisplay(), handed);
  saver.previewPlaysSound = elect;
  linuxos::SurfElection surf;
  WatchFrames(saver, mode, elect, sound, early, surf, x11, wl);

  HRESULT hr = saver.Startup();
  if (FAILED(hr)) {
    saver.ShowErrorBox(hr);
    return 0;
  }
  return saver.Execute();
}
