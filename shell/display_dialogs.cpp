// The display-settings dialogs' procedure and page filling.
#include "shell/display_dialogs.h"

#include <cstdio>
#include <new>

namespace shell {

namespace {
// Control numbers shared with the dialog templates, so both must change together. kTabFormat,
// kAutomatic and kModeFormat are read for their text, which supplies the wording of tabs and list
// entries. kOk and kCancel are also the results given to EndDialog.
constexpr int32_t kOk = 1, kCancel = 2, kTabs = 2000, kTabFormat = 2001, kAdapterName = 2002,
                  kCapability = 2003, kHelp = 2004, kDisableHardware = 2005, kUsageGroup = 2006,
                  kDraw = 2007, kLeaveBlack = 2008, kModeGroup = 2009, kModeLabel = 2010,
                  kModeList = 2011, kAutomatic = 2012, kNote = 2013, kModeFormat = 2016,
                  kReverse = 2015;
constexpr size_t kExplanationChars = 499;  // a 500-byte buffer
constexpr uint32_t kR8G8B8 = 20, kA8R8G8B8 = 21, kX8R8G8B8 = 22;
}  // namespace

// Scans by hand instead of calling printf, so a template with too many "%d" cannot read arguments
// that are not there. "%d x %d" with {640, 480} gives "640 x 480"; with {640} it gives "640 x %d".
// Surplus numbers are ignored.
std::string FormatNumbers(const std::string& format, const std::vector<int32_t>& numbers) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && next < numbers.size()) {
      out += std::to_string(numbers[next++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

// Serves only the text of the mode list. Two modes of one size can therefore read the same while
// their stored formats differ.
int32_t ModeBitDepth(uint32_t format) {
  return (format == kR8G8B8 || format == kA8R8G8B8 || format == kX8R8G8B8) ? 32 : 16;
}

// Splits on hardware enabled, hardware disabled and no hardware, then on what software offers.
// Hardware present but not compatible, with compatible software, gives 2201; disabling that
// hardware gives 2207. 2206 covers both a missing adapter and an adapter with neither kind of
// device.
uint32_t ExplanationStringId(bool hasAdapter, const AdapterCaps& caps, bool disableHardware) {
  if (!hasAdapter) return 2206;
  if (caps.hasHal && !disableHardware) {
    if (caps.hasCompatibleHal) return 2200;
    if (!caps.hasSoftware) return 2203;
    return caps.hasCompatibleSoftware ? 2201 : 2202;
  }
  if (caps.hasHal) {  // disabled
    if (!caps.hasSoftware) return 2209;
    return caps.hasCompatibleSoftware ? 2207 : 2208;
  }
  if (!caps.hasSoftware) return 2206;
  return caps.hasCompatibleSoftware ? 2204 : 2205;
}

// 2210 stands for usable hardware, 2211 for software, 2212 for neither. Disabling compatible
// hardware moves the result to 2211 if compatible software exists, else to 2212.
uint32_t CapabilityStringId(bool hasAdapter, const AdapterCaps& caps, bool disableHardware) {
  if (hasAdapter && caps.hasHal && !disableHardware && caps.hasCompatibleHal) return 2210;
  if (hasAdapter && caps.hasSoftware && caps.hasCompatibleSoftware) return 2211;
  return 2212;
}

// Reads the whole record, lets edit change it and writes it back, so fields the edit does not
// touch keep their values. A negative adapter, as CurrentAdapter returns for none, makes it do
// nothing.
void DisplaySettingsProcedure::EditChoices(int32_t adapter,
                                           const std::function<void(ScreenChoices&)>& edit) {
  if (adapter < 0) return;
  ScreenChoices c = model_.Choices(adapter);
  edit(c);
  model_.SetChoices(adapter, c);
}

// Tab index and monitor index are the same number. Without tabs, or with no tab selected, it falls
// back to monitor 0, which may still be out of range if there are no monitors.
uint32_t DisplaySettingsProcedure::CurrentMonitor(os::DialogView& dialog) {
  if (!multi_) return 0;
  const int32_t tab = dialog.TabGetCurSel(kTabs);
  return tab < 0 ? 0 : static_cast<uint32_t>(tab);
}

// Returns -1 for a monitor out of range, a monitor without an adapter, or an adapter index the
// model does not have. Any other result can be used to index the model.
int32_t DisplaySettingsProcedure::CurrentAdapter(os::DialogView& dialog) {
  const uint32_t monitor = CurrentMonitor(dialog);
  if (monitor >= model_.MonitorCount()) return -1;
  const int32_t adapter = model_.AdapterOfMonitor(monitor);
  return (adapter >= 0 && static_cast<uint32_t>(adapter) < model_.AdapterCount()) ? adapter : -1;
}

// Reads the check box, not the model, so kLeaveBlack must be up to date before the call.
void DisplaySettingsProcedure::EnableModeControls(os::DialogView& dialog) {
  const bool enabled = !dialog.IsChecked(kLeaveBlack);
  for (int32_t id : {kModeList, kModeLabel, kModeGroup, kNote}) dialog.Enable(id, enabled);
}

// Rebuilds the page from the model and writes nothing back to it. Without an adapter the default
// caps and choices apply: the controls are disabled and the mode list stays empty.
void DisplaySettingsProcedure::FillMonitorPage(os::DialogView& dialog) {
  const uint32_t monitor = CurrentMonitor(dialog);
  const int32_t adapter = CurrentAdapter(dialog);
  const bool hasAdapter = adapter >= 0;
  const AdapterCaps caps = hasAdapter ? model_.Caps(adapter) : AdapterCaps{};
  const ScreenChoices choices = hasAdapter ? model_.Choices(adapter) : ScreenChoices{};

  dialog.SetText(kAdapterName,
                 monitor < model_.MonitorCount() ? model_.MonitorAdapterName(monitor).c_str() : "");
  dialog.SetText(kCapability,
                 host_.LoadDialogString(CapabilityStringId(hasAdapter, caps, choices.disableHardware)).c_str());

  // The box can be used only where there is compatible hardware to disable. Elsewhere it shows
  // unchecked, even if the stored choice is set.
  const bool halChoice = hasAdapter && caps.hasHal && caps.hasCompatibleHal;
  dialog.Enable(kDisableHardware, halChoice);
  dialog.SetCheck(kDisableHardware, halChoice && choices.disableHardware);

  const bool usable = hasAdapter && ((caps.hasCompatibleHal && !choices.disableHardware) ||
                                     caps.hasCompatibleSoftware);
  // An adapter with no usable device shows as left black, but the stored choice is not changed. It
  // reappears once the adapter is usable, for example when hardware is enabled again.
  const bool leaveBlack = !usable || choices.leaveBlack;
  dialog.SetCheck(kLeaveBlack, leaveBlack);
  dialog.SetCheck(kDraw, !leaveBlack);
  for (int32_t id : {kDraw, kLeaveBlack, kUsageGroup}) dialog.Enable(id, usable);
  EnableModeControls(dialog);

  dialog.ComboReset(kModeList);
  if (!hasAdapter) return;
  const int32_t automatic = dialog.ComboAddString(kModeList, dialog.GetText(kAutomatic).c_str());
  // The automatic entry must stay first, as the kModeList handler takes selection 0 for it. Modes
  // follow with their model index as item data, so mode 0 normally sits at entry 1.
  dialog.ComboSetItemData(kModeList, automatic, -1);
  const std::string format = dialog.GetText(kModeFormat);
  int32_t selected = 0;
  const uint32_t count = model_.ModeCount(adapter);
  for (uint32_t i = 0; i < count; ++i) {
    const ModeChoice mode = model_.Mode(adapter, i);
    const std::string text = FormatNumbers(
        format, {static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height), ModeBitDepth(mode.format)});
    const int32_t index = dialog.ComboAddString(kModeList, text.c_str());
    dialog.ComboSetItemData(kModeList, index, static_cast<intptr_t>(i));
    // The first match wins, because selected is 0 only until then. A preference of all zeros, or
    // one for a mode no longer listed, leaves the automatic entry selected.
    if (mode.width == choices.preferredWidth && mode.height == choices.preferredHeight &&
        mode.format == choices.preferredFormat && selected == 0)
      selected = index;
  }
  dialog.ComboSetCurSel(kModeList, selected);
}

void DisplaySettingsProcedure::ShowExplanation(os::DialogView& dialog) {
  const uint32_t monitor = CurrentMonitor(dialog);
  const int32_t adapter = CurrentAdapter(dialog);
  // Stricter than the page itself: a monitor without a handle is explained as having no adapter,
  // string 2206.
  const bool hasAdapter = adapter >= 0 && model_.MonitorHasHandle(monitor);
  const AdapterCaps caps = hasAdapter ? model_.Caps(adapter) : AdapterCaps{};
  const bool disabled = hasAdapter && model_.Choices(adapter).disableHardware;
  std::string text = host_.LoadDialogString(ExplanationStringId(hasAdapter, caps, disabled));
  if (text.size() > kExplanationChars) text.resize(kExplanationChars);
  const std::string caption = monitor < model_.MonitorCount() ? model_.MonitorAdapterName(monitor) : "";
  dialog.ShowMessageBox(text.c_str(), caption.c_str(), os::MB::ICONINFORMATION);
}

// Returns 1 for messages it handled and 0 for the rest. Edits go into the model at once, so
// switching tabs needs no saving and only Cancel has work to undo.
intptr_t DisplaySettingsProcedure::HandleDialogMessage(os::DialogView& dialog, uint32_t message,
                                                       uintptr_t wParam, intptr_t lParam) {
  if (message == os::DM::INITDIALOG) {
    const std::string tabFormat = dialog.GetText(kTabFormat);
    // Tabs are labelled from 1 but indexed from 0. They are inserted before FillMonitorPage, which
    // reads the selected tab.
    for (uint32_t i = 0; i < model_.MonitorCount(); ++i)
      dialog.TabInsertItem(kTabs, static_cast<int32_t>(i),
                           FormatNumbers(tabFormat, {static_cast<int32_t>(i + 1)}).c_str());
    backups_.clear();
    try {
      for (uint32_t a = 0; a < model_.AdapterCount(); ++a) backups_.push_back(model_.Choices(a));
    } catch (const std::bad_alloc&) {
      // Records past this point have no backup: Cancel leaves them as edited.
    }
    // Kept apart from the backups because it is one setting for all adapters; Cancel restores it
    // separately.
    savedAllScreensSame_ = model_.AllScreensSame();
    FillMonitorPage(dialog);
    // Despite the control's name the value is not inverted: checked means AllScreensSame is
    // nonzero.
    dialog.SetCheck(kReverse, model_.AllScreensSame() != 0);
    return 1;
  }
  if (message == os::DM::NOTIFY) {
    if (lParam != os::TCN::SELCHANGE) return 0;
    FillMonitorPage(dialog);
    return 1;
  }
  if (message != os::DM::COMMAND) return 0;
  const int32_t adapter = CurrentAdapter(dialog);
  switch (os::CommandId(wParam)) {
    case kOk:
      // The model already holds every edit, so accepting only drops the backups.
      backups_.clear();
      dialog.EndDialog(kOk);
      return 1;
    case kCancel:
      // Bounded by both counts, since the backup list may be shorter than the adapter list.
      // Backups are stored in adapter order, so the position is the adapter index.
      for (size_t a = 0; a < backups_.size() && a < model_.AdapterCount(); ++a)
        model_.SetChoices(static_cast<uint32_t>(a), backups_[a]);
      backups_.clear();
      model_.SetAllScreensSame(savedAllScreensSame_);
      dialog.EndDialog(kCancel);
      return 1;
    case kHelp:
      ShowExplanation(dialog);
      return 1;
    case kDisableHardware:
      EditChoices(adapter, [&](ScreenChoices& c) { c.disableHardware = dialog.IsChecked(kDisableHardware); });
      // The capability text, the drawing choice and the enabled controls all depend on this
      // setting, so the whole page is refilled.
      FillMonitorPage(dialog);
      return 1;
    case kDraw:
    case kLeaveBlack:
      // Both buttons are handled by reading kLeaveBlack alone, which gives the right value
      // whichever was clicked.
      EditChoices(adapter, [&](ScreenChoices& c) { c.leaveBlack = dialog.IsChecked(kLeaveBlack); });
      EnableModeControls(dialog);
      return 1;
    case kModeList: {
      if (os::CommandCode(wParam) != os::CBN::SELCHANGE) return 1;
      const int32_t sel = dialog.ComboGetCurSel(kModeList);
      if (adapter < 0 || sel < 0) return 1;
      ScreenChoices c = model_.Choices(adapter);
      // Zeros stand for automatic; FillMonitorPage finds no mode that matches them and selects
      // entry 0 again.
      if (sel == 0) {
        c.preferredWidth = c.preferredHeight = c.preferredFormat = 0;
      } else {
        const intptr_t index = dialog.ComboGetItemData(kModeList, sel);
        // Rejects item data that names no mode of the adapter, such as the automatic entry's -1,
        // before it is used as an index.
        if (index < 0 || static_cast<uint64_t>(index) >= model_.ModeCount(adapter)) return 1;
        const ModeChoice mode = model_.Mode(adapter, static_cast<uint32_t>(index));
        c.preferredWidth = mode.width;
        c.preferredHeight = mode.height;
        c.preferredFormat = mode.format;
      }
      model_.SetChoices(adapter, c);
      return 1;
    }
    case kReverse:
      model_.SetAllScreensSame(dialog.IsChecked(kReverse) ? 1 : 0);
      return 1;
    default:
      return 0;
  }
}

intptr_t ShowDisplaySettings(os::DialogHost& host, DisplaySettingsModel& model,
                             gfx::WindowHandle parent) {
  const bool multi = model.AdapterCount() >= 2;
  // The procedure is a local, so RunDialog must be done with it by the time it returns.
  DisplaySettingsProcedure procedure(model, host, multi);
  return host.RunDialog(multi ? 201 : 200, parent, procedure);
}

}  // namespace shell
