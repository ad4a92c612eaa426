// CD3DScreensaver: the screensaver shell. It owns the run of the process:
// the command line and run modes, monitors, windows and input, the Direct3D
// adapters with their devices and modes, the frame loop and its clock, the
// per-monitor screen settings, the password check and the error box. The
// application derives from it and fills the 21 virtual operations; the shell
// reaches the platform only through the seams of shell::Platform. Its state
// is private, in the parts of saver_parts.h: the application reads the unit
// being drawn, the frame clock and the platform through protected accessors.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/ambient_sound_player.h"
#include "settings/settings_store.h"
#include "core/hresult.h"
#include "gfx/graphics.h"
#include "gfx/ref.h"
#include "os/registry.h"
#include "os/saver_os.h"
#include "shell/command_line.h"
#include "shell/device_choice.h"
#include "shell/frame_loop.h"
#include "shell/platform.h"
#include "shell/saver_errors.h"
#include "shell/saver_parts.h"
#include "shell/saver_records.h"

namespace shell {

class CD3DScreensaver : public os::WindowProcedure, public settings::ScreenSettingsIO {
 public:
  explicit CD3DScreensaver(const Platform& platform);
  ~CD3DScreensaver() override;
  CD3DScreensaver(const CD3DScreensaver&) = delete;
  CD3DScreensaver& operator=(const CD3DScreensaver&) = delete;

  // The virtual operations, in the order of their slots.
  virtual HRESULT Startup();
  virtual int Execute();
  virtual void ShowConfiguration() {}
  virtual void LoadSettings() {}
  virtual void PaintWindow(gfx::WindowHandle window, os::PaintContext& dc);
  intptr_t HandleMessage(gfx::WindowHandle window, uint32_t message, uintptr_t wParam,
                         intptr_t lParam) override;
  virtual void ComposeDeviceStatus();
  virtual void ComposeFrameStatus();
  virtual bool LookUpErrorText(HRESULT code, char* buffer, uint32_t capacity);
  virtual void OnUnitSelected(uint32_t unitIndex) {}
  virtual HRESULT AddSoftwareDevice() { return S_OK; }
  virtual HRESULT CheckDeviceCaps(const gfx::Caps& caps, uint32_t behaviour,
                                  gfx::Format backBufferFormat) {
    return S_OK;
  }
  virtual HRESULT CheckDeviceMode(gfx::Device* device) { return S_OK; }
  virtual HRESULT PrepareScene() { return S_OK; }
  virtual HRESULT OnDeviceCreated() { return S_OK; }
  virtual HRESULT OnDeviceReset() { return S_OK; }
  virtual HRESULT AdvanceFrame() { return S_OK; }
  virtual HRESULT DrawFrame() { return S_OK; }
  virtual HRESULT OnDeviceLost() { return S_OK; }
  virtual HRESULT OnDeviceDestroyed() { return S_OK; }
  virtual HRESULT ReleaseScene() { return S_OK; }

  // Releases every unit and Direct3D and posts the quit message.
  void EndSaver();
  // MessageBox with the text of code, owned by the main window (if any); returns code.
  HRESULT ShowErrorBox(HRESULT code);

  // Screen settings under the application key ("AllScreensSame", "Screen %d").
  void LoadScreenSettings(os::RegistryKey& appKey) override;
  long SaveScreenSettings(os::RegistryKey& appKey) override;

  // The Sleep of the frame loop in milliseconds (the Linux hack's -delay sets it).
  uint32_t frameSleepMs = 10;
  // Test runs (MAREVIA_TEST_FRAMES): end, as if the window were closed,
  // after this many presented frames (error-box steps count as frames); 0 never.
  uint32_t endAfterFrames = 0;
  // A preview that is watched as the saver itself (the Linux hack in a
  // window of xscreensaver's that covers a monitor, the one instance of the
  // display chosen for it) plays the surf as the full-screen saver does.
  bool previewPlaysSound = false;
  // Called after every frame that presented at least one unit, with the count
  // of such frames so far: how both builds learn that a picture is shown.
  std::function<void(uint32_t presentedFrames)> onFramePresented;
  // Around the present pass of a frame that presents: just before the first
  // unit's Present and after the last (the application paces presents by them).
  std::function<void()> beforePresent, afterPresent;

  // Read access for the dialogs and tests.
  SaverMode Mode() const { return mode_; }
  bool ErrorMode() const { return error_.errorMode; }
  HRESULT ErrorCode() const { return error_.errorCode; }
  uint32_t MonitorCount() const { return monitors_.count; }
  const MonitorRecord& Monitor(uint32_t i) const { return monitors_[i]; }
  uint32_t AdapterCount() const { return adapters_.count; }
  AdapterRecord* Adapter(uint32_t i) const { return adapters_.Get(i); }
  uint32_t UnitCount() const { return units_.count; }
  const ScreenUnit& Unit(uint32_t i) const { return units_[i]; }
  gfx::WindowHandle MainWindow() const { return mainWindow_; }
  const char* WindowTitle() const { return windowTitle_; }
  int32_t AllScreensSame() const { return allScreensSame_; }
  bool OneScreenOnly() const { return oneScreenOnly_; }
  // Distinct mouse positions counted since the last reset; EndSaver has run.
  uint32_t MouseMoveCount() const { return mouse_.mouseMoveCount; }
  bool Ended() const { return ended_; }
  // The adapter a single screen uses: the first with a usable HAL device
  // (monitor order), else the last with a usable software device.
  bool PickBestAdapter(uint32_t* adapterIndex);
  void SetAllScreensSame(int32_t value) { allScreensSame_ = value; }

  // The ambient sound and its three settings (volume, balance, mute).
  settings::SoundSettings& Sound() { return soundSettings_; }
  audio::AmbientSoundPlayer& SoundPlayer() { return soundPlayer_; }

 protected:
  // What the application reads of the shell: the unit being drawn (valid
  // from ActivateUnit to the next), the frame clock, the platform.
  const CurrentUnit& Current() const { return current_; }
  float AppTime() const { return frame_.appTime; }
  float ElapsedTime() const { return frame_.elapsedTime; }
  os::SaverOs& Os() const { return os_; }
  os::Registry* SettingsRegistry() const { return registry_; }
  const char* RegistryPath() const { return registryPath_; }
  gfx::WindowHandle ParentWindow() const { return parentWindow_; }
  // Union of the rendering screens, or the window's client area.
  const gfx::Rect& RenderTotal() const { return renderTotal_; }
  const char* ErrorText() const { return error_.errorText; }

  // What the application sets while it is constructed.
  void SetWindowTitle(const char* title);
  void SetRegistryPath(const char* path);
  // CheckDeviceCaps stays the test of vertex processing whatever rules.checkCaps holds.
  void SetDeviceRules(const DeviceRules& rules);

  // Entry and lifecycle.
  void SetErrorMode(HRESULT code) { error_.Record(code); }

  // Monitors.
  void DiscoverMonitors() { monitors_.Discover(os_); }
  // Direct3D, its software device and the adapters; the failure to record.
  HRESULT OpenDirect3D();

  // Adapters, devices and modes.
  HRESULT EnumerateAdapters();
  bool PickDepthFormat(uint32_t adapter, gfx::DeviceType type, gfx::Format target,
                       gfx::Format* depthFormat);
  bool StepDownMode(DeviceRecord& device);
  HRESULT ChooseFullscreenDevice(AdapterRecord& adapter, uint32_t* deviceIndex);
  void ChooseFullscreenMode(AdapterRecord& adapter, DeviceRecord& device);
  HRESULT ChooseWindowedDevice(uint32_t adapterIndex, WindowedChoice* choice);
  // The device rules with CheckDeviceCaps as their test of vertex processing.
  DeviceRules Rules();

  // Devices.
  HRESULT StartRendering();
  HRESULT OpenFullscreenUnit(ScreenUnit& unit);
  HRESULT OpenWindowedUnit(ScreenUnit& unit);
  void StopRendering();
  void RememberMode(AdapterRecord& adapter, const ModeRecord& worked);
  gfx::PresentParameters PresentParametersFor(uint32_t width, uint32_t height, gfx::Format format,
                                              gfx::WindowHandle window, bool isWindowed,
                                              gfx::Format depthFormat) const;
  void ReleaseUnitObjects(ScreenUnit& unit, uint32_t index);

  // Windows and input.
  HRESULT CreateSaverWindows();
  void RunPreviewStartPause();
  void OnMouseMove(intptr_t lParam);

  // Frame loop.
  HRESULT RunSaverLoop();
  // The monitors changed while the full-screen saver runs: every unit and
  // window goes, and the new table gets its windows and units, the scene's
  // clock running on.
  void FollowMonitorChange();
  void RenderAllUnits();
  void ActivateUnit(uint32_t unitIndex);

  // Password.
  void PreparePasswordCheck();
  void Interrupt();
  void ChangeSaverPassword();

  // Error box.
  void AnimateErrorBox();

 private:
  // The platform.
  os::SaverOs& os_;
  os::Registry* registry_;
  uintptr_t instanceHandle_;
  RunRequest run_;  // from the entry point; Startup takes its mode and window

  // What the application chose.
  char windowTitle_[200] = "Screen Saver";
  char registryPath_[2000] = {};
  DeviceRules deviceRules_;  // without checkCaps: Rules() adds CheckDeviceCaps
  bool oneScreenOnly_ = false;
  uint32_t fullscreenSwapEffect_ = gfx::SWAPEFFECT_DISCARD;
  uint32_t windowedSwapEffect_ = gfx::SWAPEFFECT_COPY_VSYNC;

  // The run and its windows.
  SaverMode mode_ = SaverMode::Config;
  gfx::WindowHandle mainWindow_ = 0;
  gfx::WindowHandle parentWindow_ = 0;
  bool waitForInputIdle_ = false;
  bool ended_ = false;
  bool windowed_ = false;
  gfx::Rect renderTotal_{0, 0, 0, 0};
  MouseMoves mouse_;
  PasswordGate password_;
  SaverError error_;

  // Monitors, Direct3D and its adapters, the units drawn, the one drawn now.
  MonitorTable monitors_;
  gfx::Ref<gfx::Graphics> direct3D_;
  AdapterTable adapters_;
  UnitTable units_;
  CurrentUnit current_;
  FrameClock frame_;

  int32_t allScreensSame_ = 0;

  // The ambient sound and its three settings.
  audio::AmbientSoundPlayer soundPlayer_;
  settings::SoundSettings soundSettings_;
};

}  // namespace shell
