// The display-settings dialogs: 200 for one adapter, 201 with a tab per
// monitor. They edit the per-adapter screen choices in memory; Cancel puts
// back what the dialog opened with, and the configuration dialog's OK saves.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/dialog_view.h"

namespace shell {

struct AdapterCaps {
  bool hasHal = false;
  bool hasCompatibleHal = false;
  bool hasSoftware = false;
  bool hasCompatibleSoftware = false;
};

// The fields of an AdapterRecord the dialogs edit.
struct ScreenChoices {
  bool leaveBlack = false;
  bool disableHardware = false;
  uint32_t preferredWidth = 0;
  uint32_t preferredHeight = 0;
  uint32_t preferredFormat = 0;  // D3DFORMAT number
  bool operator==(const ScreenChoices&) const = default;
};

struct ModeChoice {
  uint32_t width = 0, height = 0;
  uint32_t format = 0;
};

// The shell's monitor and adapter records, as the dialogs see them.
class DisplaySettingsModel {
 public:
  virtual ~DisplaySettingsModel() = default;
  virtual uint32_t MonitorCount() = 0;
  virtual uint32_t AdapterCount() = 0;
  virtual std::string MonitorAdapterName(uint32_t monitor) = 0;
  virtual bool MonitorHasHandle(uint32_t monitor) = 0;
  virtual int32_t AdapterOfMonitor(uint32_t monitor) = 0;  // -1: none
  virtual AdapterCaps Caps(uint32_t adapter) = 0;
  virtual ScreenChoices Choices(uint32_t adapter) = 0;
  virtual void SetChoices(uint32_t adapter, const ScreenChoices& choices) = 0;
  // The modes of the adapter's current device, in their order.
  virtual uint32_t ModeCount(uint32_t adapter) = 0;
  virtual ModeChoice Mode(uint32_t adapter, uint32_t index) = 0;
  virtual int32_t AllScreensSame() = 0;
  virtual void SetAllScreensSame(int32_t value) = 0;
};

// Replaces each "%d" of format by the next number; any other text, "%"
// sequences included, is copied: the formats come from dialog templates.
std::string FormatNumbers(const std::string& format, const std::vector<int32_t>& numbers);

// 32 for the 24- and 32-bit RGB formats, else 16.
int32_t ModeBitDepth(uint32_t format);

// The explanation string (2200-2209) and the capability string (2210-2212).
uint32_t ExplanationStringId(bool hasAdapter, const AdapterCaps& caps, bool disableHardware);
uint32_t CapabilityStringId(bool hasAdapter, const AdapterCaps& caps, bool disableHardware);

class DisplaySettingsProcedure : public os::DialogProcedure {
 public:
  // multi: dialog 201 (tabs); else dialog 200, which shows monitor record 0.
  DisplaySettingsProcedure(DisplaySettingsModel& model, os::DialogHost& host, bool multi)
      : model_(model), host_(host), multi_(multi) {}
  intptr_t HandleDialogMessage(os::DialogView& dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) override;
  void FillMonitorPage(os::DialogView& dialog);

 private:
  uint32_t CurrentMonitor(os::DialogView& dialog);
  int32_t CurrentAdapter(os::DialogView& dialog);
  void EnableModeControls(os::DialogView& dialog);
  void EditChoices(int32_t adapter, const std::function<void(ScreenChoices&)>& edit);
  void ShowExplanation(os::DialogView& dialog);

  DisplaySettingsModel& model_;
  os::DialogHost& host_;
  bool multi_;
  std::vector<ScreenChoices> backups_;  // one per adapter while the dialog is open
  int32_t savedAllScreensSame_ = 0;
};

// Dialog 200 with fewer than two adapters, else 201, owned by parent.
intptr_t ShowDisplaySettings(os::DialogHost& host, DisplaySettingsModel& model,
                             gfx::WindowHandle parent);

}  // namespace shell
