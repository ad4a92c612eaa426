// CVivevScreensaver: the application on the shell. One underwater scene per
// screen unit, built when the unit's device is ready and drawn every frame
// at the speed-scaled time; devices need vertex shader 1.0 unless they
// process vertices in software.
#pragma once
#include <cstdint>
#include <functional>

#include "app/frame_ticks.h"
#include "app/panorama.h"
#include "app/scene_units.h"
#include "app/shared_scene.h"
#include "settings/settings_store.h"
#include "app/status_overlay.h"
#include "shell/d3d_screensaver.h"

namespace app {

class CVivevScreensaver : public shell::CD3DScreensaver {
 public:
  explicit CVivevScreensaver(const shell::Platform& platform);
  ~CVivevScreensaver() override;

  void ShowConfiguration() override;
  void LoadSettings() override;
  void OnUnitSelected(uint32_t unitIndex) override;
  HRESULT CheckDeviceCaps(const gfx::Caps& caps, uint32_t behaviour,
                          gfx::Format backBufferFormat) override;
  HRESULT OnDeviceReset() override;
  HRESULT DrawFrame() override;
  HRESULT OnDeviceLost() override;
  HRESULT OnDeviceDestroyed() override;

  // Writes every setting (the configuration dialog's OK): REG_OK, or why
  // the store refused.
  long SaveSettings();

  settings::SettingsTable& Settings() { return settingsTable_; }
  SceneUnits& Scenes() { return scenes_; }
  int32_t Brightness() const { return settingsTable_[settings::Setting::CausticLighting].number; }
  int32_t DorodurSpeed() const { return settingsTable_[settings::Setting::DorodurSpeed].number; }
  // The half of the panorama the current unit shows.
  scene::ViewKind CurrentViewKind() const;
  // A unit drawn by this process alone among the monitors (xscreensaver runs
  // one process per monitor): its place decides its view instead of the
  // shell's units.
  void SetPlaceInLayout(UnitLayout place) { place_ = std::move(place); }
  // Scene time follows a clock shared with other instances (seconds since
  // its origin) instead of this process's start. Set before Startup.
  void FollowSharedClock(std::function<double()> seconds) { sharedClock_ = std::move(seconds); }
  // One moment with other instances: their clock, the scene builds' seed and
  // the cameras' sway offset. Before Startup.
  void ShareScene(const SharedScene& scene, std::function<double()> seconds);
  // Frames on the shared clock's ticks (app/frame_ticks.h), after ShareScene
  // and before Startup: agreeStride takes this instance's ticks per frame
  // and gives the stride all instances use; wait sleeps about so many
  // seconds; presented (may be empty) hears of each present.
  struct Presented {
    int64_t tick;
    double moment;    // of the picture, shared seconds
    double shown;     // when its present ended, shared seconds
    uint32_t stride;  // the agreed ticks per frame
    uint32_t own;     // what this instance asks for
    scene::ViewKind view;
  };
  struct FramePacing {
    std::function<uint32_t(uint32_t own)> agreeStride;
    std::function<void(double seconds)> wait;
    // May be empty: completes the frame's drawing before the wait, so that
    // the present at the tick only shows it (a driver that draws at the
    // present would otherwise show it late by a varying draw).
    std::function<void()> finish;
    // May be empty: after the present, waits until the display shows it (an
    // X server on a loaded machine may take its time over the picture), so
    // that a present's length counts until then and the next one begins as
    // much earlier.
    std::function<void()> settle;
    std::function<void(const Presented&)> presented;
  };
  void PaceFrames(FramePacing pacing);
  HRESULT AdvanceFrame() override;

  // The frame and device status drawn over each unit's scene, top left (the
  // Linux hack's -fps). Set before Startup: the font is made with the scene.
  bool showFrameStatus = false;

 private:
  SceneUnits scenes_;  // destroyed before the shell part
  settings::SettingsTable settingsTable_;
  StatusOverlay statusOverlays_[kSceneCount];  // one per unit, as its device
  int currentUnit_ = 0;
  os::DialogHost* dialogs_ = nullptr;  // the configuration dialogs' platform
  UnitLayout place_;                    // index -1: the shell's units decide
  std::function<double()> sharedClock_;
  bool sharedShiftKnown_ = false;
  double sharedShift_ = 0;              // shared clock minus the shell's appTime
  FramePacing pacing_;                  // agreeStride empty: presents at once
  TickPacer pacer_;
  double presentStart_ = 0;
  uint32_t stride_ = 1;
  float SceneAppTime();
};

// Vertex programs are required: hardware and mixed vertex processing only
// where the device runs vs.1.0.
HRESULT CheckVertexProcessing(const gfx::Caps& caps, uint32_t behaviour);
// The saver's device rules: what its windowed unit is opened with, and what
// every other program opening a device as the saver does uses.
shell::DeviceRules SaverDeviceRules();

}  // namespace app
