// A dialog host and view in memory, built from the templates of
// resources/dialogs.h: controls behave like their Win32 counterparts
// (clamped trackbars, sorted combo boxes, radio groups, the first tab
// selected), user actions arrive as the messages a real dialog sends, and
// every access to a control the template lacks is recorded.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "os/dialog_view.h"
#include "os/registry.h"
#include "resources/dialogs.h"

namespace dialogs_test {

struct FakeControl {
  resources::ControlKind kind{};
  uint32_t flags = 0;
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool shown = true;
  int32_t minimum = 0, maximum = 100, position = 0, ticFrequency = 1;
  std::vector<std::pair<std::string, intptr_t>> items;
  int32_t selection = -1;
  std::vector<std::string> tabs;
};

struct MessageBoxShown {
  std::string text, caption;
  uint32_t flags;
};

class FakeDialogHost;

class FakeDialogView : public os::DialogView {
 public:
  FakeDialogView(const resources::DialogTemplate& dialog, os::DialogProcedure& procedure,
                 FakeDialogHost& host, gfx::WindowHandle handle);

  // User actions.
  intptr_t Click(int32_t id);                 // a button, box or radio button
  void DragTrackbar(int32_t id, int32_t position);
  void ChooseItem(int32_t id, int32_t index);  // CBN_SELCHANGE, then CBN_SELENDOK
  void SelectTab(int32_t index);
  void PressCancel() { Click(2); }

  FakeControl& Control(int32_t id) { return controls_.at(id); }
  bool Has(int32_t id) const { return controls_.count(id) != 0; }
  std::vector<std::string> Items(int32_t id);
  std::string SelectedItem(int32_t id);
  const std::set<int32_t>& MissingIds() const { return missing_; }
  const std::vector<MessageBoxShown>& MessageBoxes() const { return boxes_; }
  bool Ended() const { return ended_; }
  intptr_t Result() const { return result_; }
  intptr_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam);

  gfx::WindowHandle Handle() override { return handle_; }
  void SetText(int32_t id, const char* text) override;
  std::string GetText(int32_t id) override;
  void SetCheck(int32_t id, bool checked) override;
  bool IsChecked(int32_t id) override;
  void Enable(int32_t id, bool enabled) override;
  void Show(int32_t id, bool shown) override;
  void TrackbarSetRange(int32_t id, int32_t minimum, int32_t maximum, bool redraw) override;
  void TrackbarSetTicFreq(int32_t id, int32_t frequency) override;
  void TrackbarSetPos(int32_t id, int32_t position, bool redraw) override;
  int32_t TrackbarGetPos(int32_t id) override;
  void ComboReset(int32_t id) override;
  int32_t ComboAddString(int32_t id, const char* text) override;
  void ComboSetItemData(int32_t id, int32_t index, intptr_t data) override;
  intptr_t ComboGetItemData(int32_t id, int32_t index) override;
  void ComboSetCurSel(int32_t id, int32_t index) override;
  int32_t ComboGetCurSel(int32_t id) override;
  void TabInsertItem(int32_t id, int32_t index, const char* text) override;
  int32_t TabGetCurSel(int32_t id) override;
  void ShowMessageBox(const char* text, const char* caption, uint32_t flags) override;
  void EndDialog(intptr_t result) override;

 private:
  FakeControl* Find(int32_t id);
  std::map<int32_t, FakeControl> controls_;
  std::set<int32_t> missing_;
  std::vector<MessageBoxShown> boxes_;
  os::DialogProcedure& procedure_;
  gfx::WindowHandle handle_;
  int32_t tabSelection_ = -1;
  bool ended_ = false;
  intptr_t result_ = 0;
};

struct DialogRun {
  uint32_t templateId;
  gfx::WindowHandle parent;
  intptr_t result;
  std::set<int32_t> missingIds;
};

class FakeDialogHost : public os::DialogHost {
 public:
  // What the user does in the next dialog of this template; a dialog with no
  // script left is cancelled at once.
  void Script(uint32_t templateId, std::function<void(FakeDialogView&)> actions);

  intptr_t RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                     os::DialogProcedure& procedure) override;
  std::string LoadDialogString(uint32_t id) override;
  bool CreateProcessFromCommandLine(const char* commandLine) override;
  void ShellOpenUrl(const char* url) override;

  bool processStarts = true;
  std::vector<std::string> processes;
  std::vector<std::string> shellOpens;
  std::vector<DialogRun> runs;

 private:
  std::map<uint32_t, std::vector<std::function<void(FakeDialogView&)>>> scripts_;
  gfx::WindowHandle nextHandle_ = 0x1000;
};

// An in-memory registry: string and number values by key path.
class FakeRegistry : public os::Registry {
 public:
  struct Value {
    uint32_t type;
    std::vector<uint8_t> data;
  };
  void SetString(os::RegRoot root, const std::string& path, const std::string& name, const std::string& text);
  long CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  long OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) override;
  std::map<std::string, std::map<std::string, Value>> keys;  // "root:path" -> values
};

// Code page 1252 form of a table text, as the resources and the views carry it.
std::string Ansi(const char* utf8);

}  // namespace dialogs_test
