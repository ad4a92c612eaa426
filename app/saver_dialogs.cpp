// The dialogs bound to the application object: the settings table, the
// sound values and player, and the shell's monitor and adapter records.
#include "app/config_dialog.h"

#include "app/vivev_screensaver.h"
#include "shell/display_dialogs.h"

namespace app {
using settings::Setting;
using settings::kSettingRowCount;

namespace {

// Gives the display settings dialog a view of the saver's live records. Nothing is cached, so each
// call sees the current state and SetChoices changes the records themselves. An adapter without a
// record reads as default values; monitor indexes are passed on unchecked and must stay below
// MonitorCount.
class SaverDisplayModel : public shell::DisplaySettingsModel {
 public:
  explicit SaverDisplayModel(shell::CD3DScreensaver& saver) : saver_(saver) {}
  uint32_t MonitorCount() override { return saver_.MonitorCount(); }
  uint32_t AdapterCount() override { return saver_.AdapterCount(); }
  std::string MonitorAdapterName(uint32_t m) override { return saver_.Monitor(m).adapterName; }
  bool MonitorHasHandle(uint32_t m) override { return saver_.Monitor(m).monitorHandle != 0; }
  int32_t AdapterOfMonitor(uint32_t m) override {
    const uint32_t a = saver_.Monitor(m).adapterIndex;
    // The dialog's signed form of "no adapter"; cast directly, kNoIndex would depend on its bit
    // pattern to come out negative.
    return a == shell::kNoIndex ? -1 : static_cast<int32_t>(a);
  }
  shell::AdapterCaps Caps(uint32_t a) override {
    const shell::AdapterRecord* r = saver_.Adapter(a);
    if (!r) return {};
    return {r->hasHal, r->hasCompatibleHal, r->hasSoftware, r->hasCompatibleSoftware};
  }
  shell::ScreenChoices Choices(uint32_t a) override {
    const shell::AdapterRecord* r = saver_.Adapter(a);
    if (!r) return {};
    return {r->leaveBlack, r->disableHardware, r->preferredWidth, r->preferredHeight,
            static_cast<uint32_t>(r->preferredFormat)};
  }
  void SetChoices(uint32_t a, const shell::ScreenChoices& c) override {
    shell::AdapterRecord* r = saver_.Adapter(a);
    if (!r) return;
    r->leaveBlack = c.leaveBlack;
    r->disableHardware = c.disableHardware;
    r->preferredWidth = c.preferredWidth;
    r->preferredHeight = c.preferredHeight;
    // Undoes the cast in Choices, which carries the format as a plain number.
    r->preferredFormat = static_cast<gfx::Format>(c.preferredFormat);
  }
  uint32_t ModeCount(uint32_t a) override {
    const shell::DeviceRecord* d = CurrentDevice(a);
    return d ? d->modeCount : 0;
  }
  shell::ModeChoice Mode(uint32_t a, uint32_t i) override {
    const shell::DeviceRecord* d = CurrentDevice(a);
    // ModeCount and Mode both go through CurrentDevice, so an index below ModeCount is valid only
    // while the adapter's current device stays the same. Past the end, the result is a default
    // ModeChoice.
    if (!d || i >= d->modeCount) return {};
    const shell::ModeRecord& m = d->modes[i];
    return {m.width, m.height, static_cast<uint32_t>(m.format)};
  }
  int32_t AllScreensSame() override { return saver_.AllScreensSame(); }
  void SetAllScreensSame(int32_t v) override { saver_.SetAllScreensSame(v); }

 private:
  // Null when the adapter has no record or its current index is not below deviceCount; with no
  // devices at all, that holds for every index. The pointer aims into the adapter's record, so it
  // is used at once and not kept.
  const shell::DeviceRecord* CurrentDevice(uint32_t a) {
    const shell::AdapterRecord* r = saver_.Adapter(a);
    return r && r->currentDevice < r->deviceCount ? &r->devices[r->currentDevice] : nullptr;
  }
  shell::CD3DScreensaver& saver_;
};

// A store that holds nothing: no registered browser.
class NoRegistry : public os::Registry {
 public:
  long CreateKey(os::RegRoot, const char*, std::unique_ptr<os::RegistryKey>*) override { return os::REG_ACCESS_DENIED; }
  // This failure makes OpenUrlInBrowser return false, and OpenWebSite then falls back to
  // ShellOpenUrl.
  long OpenKey(os::RegRoot, const char*, std::unique_ptr<os::RegistryKey>*) override { return os::REG_FILE_NOT_FOUND; }
};

class SaverConfigModel : public ConfigDialogModel {
 public:
  SaverConfigModel(CVivevScreensaver& saver, os::DialogHost& host, os::Registry* registry)
      : saver_(saver), host_(host), registry_(registry), display_(saver), preview_(saver.SoundPlayer()) {}
  void LoadSettings() override { saver_.LoadSettings(); }
  long SaveSettings() override { return saver_.SaveSettings(); }
  size_t SettingRowCount() override { return kSettingRowCount; }
  SettingBinding SettingRow(size_t i) override {
    // Must be a reference: the binding carries the addresses of the row's number and text, and
    // with a copy DialogToSettings would write into a row that is gone. The index must be below
    // SettingRowCount.
    auto& row = saver_.Settings().rows[i];
    return {row.kind, &row.number, row.text, row.control};
  }
  std::string Url() override { return saver_.Settings()[Setting::Url].text; }
  os::Registry& Registry() override { return registry_ ? *registry_ : none_; }
  SoundValues Sound() override {
    auto& s = saver_.Sound();
    // Pointers to the saver's own values, so what the sound dialog writes through them takes
    // effect in memory without a copy back.
    return {&s.volume, &s.balance, &s.mute};
  }
  SoundPreview& Preview() override { return preview_; }
  void ShowDisplaySettings(gfx::WindowHandle parent) override {
    shell::ShowDisplaySettings(host_, display_, parent);
  }

 private:
  CVivevScreensaver& saver_;
  os::DialogHost& host_;
  os::Registry* registry_;
  NoRegistry none_;
  SaverDisplayModel display_;
  AmbientPreview preview_;
};

}  // namespace

// The -1 for a missing host differs from the 1 and 2 with which the dialog ends. The model can
// live on this stack frame because the dialog is modal: the inner call returns after it has
// closed.
intptr_t RunConfigurationDialog(CVivevScreensaver& saver, os::DialogHost* host, os::Registry* registry,
                                gfx::WindowHandle parent) {
  if (!host) return -1;
  SaverConfigModel model(saver, *host, registry);
  return RunConfigurationDialog(*host, model, parent);
}

}  // namespace app
