/*
 * Runs dialog procedures without a window system. FakeDialogHost builds a FakeDialogView from a
 * template, sends the init message, lets the next queued script act as the user and records the
 * outcome. User actions first change the control's state and then send the message, because the
 * procedure reads the new state back through the view. Calls by the procedure go through Find,
 * which notes absent controls and carries on, while user actions on absent controls throw.
 * FakeRegistry is separate and keeps its values in nested maps that its keys refer to.
 */
#include "fake_dialog.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "resources/cp1252.h"

namespace dialogs_test {

using resources::ControlKind;

// Throws on text that code page 1252 can't hold, so a bad string stops the test instead of being
// compared in a damaged form.
std::string Ansi(const char* utf8) {
  std::string out;
  if (!resources::Utf8ToCp1252(utf8, &out)) throw std::runtime_error("not code page 1252");
  return out;
}

FakeDialogView::FakeDialogView(const resources::DialogTemplate& dialog, os::DialogProcedure& procedure,
                               FakeDialogHost&, gfx::WindowHandle handle)
    : procedure_(procedure), handle_(handle) {
  for (size_t i = 0; i < dialog.controlCount; ++i) {
    const resources::DialogControl& c = dialog.controls[i];
    // Controls without an id can't be addressed, and they would all share one map entry.
    if (c.id == resources::kNoId) continue;
    FakeControl& control = controls_[c.id];
    control.kind = c.kind;
    control.flags = c.flags;
    control.text = Ansi(c.text);
    control.shown = !(c.flags & resources::ControlFlag::Hidden);
  }
}

// Lookup for the calls made by the dialog code. A missing id is recorded for DialogRun::missingIds
// and gives null, which each caller turns into a no-op or a neutral value.
FakeControl* FakeDialogView::Find(int32_t id) {
  auto it = controls_.find(id);
  if (it == controls_.end()) {
    missing_.insert(id);
    return nullptr;
  }
  return &it->second;
}

intptr_t FakeDialogView::Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  return procedure_.HandleDialogMessage(*this, message, wParam, lParam);
}

// Throws for an id the template lacks, since that is an error in the script. A disabled or hidden
// control swallows the click and returns 0, with no state change and no message.
intptr_t FakeDialogView::Click(int32_t id) {
  FakeControl& c = controls_.at(id);
  if (!c.enabled || !c.shown) return 0;
  // The box toggles before the message goes out, so IsChecked in the handler already gives the new
  // state.
  if (c.kind == ControlKind::CheckBox) c.checked = !c.checked;
  if (c.kind == ControlKind::RadioButton) {
    // Win32 radio groups: the buttons that follow a WS_GROUP one.
    // Dialog 201 has a single group (2007, 2008).
    for (auto& [otherId, other] : controls_)
      if (other.kind == ControlKind::RadioButton) other.checked = otherId == id;
  }
  return Send(os::DM::COMMAND, os::MakeCommand(id, os::BN::CLICKED), 0);
}

// The position is clamped as the control would do it: with the range 0 to 100, a drag to 150 ends
// at 100. One tracking and one end message follow, both with the control id in lParam, and the
// Vertical flag decides between VSCROLL and HSCROLL.
void FakeDialogView::DragTrackbar(int32_t id, int32_t position) {
  FakeControl& c = controls_.at(id);
  if (!c.enabled) return;
  c.position = std::clamp(position, c.minimum, c.maximum);
  const uint32_t message =
      (c.flags & resources::ControlFlag::Vertical) ? os::DM::VSCROLL : os::DM::HSCROLL;
  Send(message, os::TB::THUMBTRACK, id);
  Send(message, os::TB::ENDTRACK, id);
}

// The index is stored unchecked, so a script has to pass a valid one. Both messages see the new
// selection.
void FakeDialogView::ChooseItem(int32_t id, int32_t index) {
  FakeControl& c = controls_.at(id);
  if (!c.enabled) return;
  c.selection = index;
  Send(os::DM::COMMAND, os::MakeCommand(id, os::CBN::SELCHANGE), 0);
  Send(os::DM::COMMAND, os::MakeCommand(id, os::CBN::SELENDOK), 0);
}

// Sets the selection first because the handler asks for it with TabGetCurSel. The notification
// always names control 2000 as its source.
void FakeDialogView::SelectTab(int32_t index) {
  tabSelection_ = index;
  Send(os::DM::NOTIFY, 2000, os::TCN::SELCHANGE);
}

std::vector<std::string> FakeDialogView::Items(int32_t id) {
  std::vector<std::string> out;
  for (auto& item : controls_.at(id).items) out.push_back(item.first);
  return out;
}

// An empty string means that nothing is selected or the index is past the end.
std::string FakeDialogView::SelectedItem(int32_t id) {
  FakeControl& c = controls_.at(id);
  if (c.selection < 0 || c.selection >= static_cast<int32_t>(c.items.size())) return "";
  return c.items[c.selection].first;
}

void FakeDialogView::SetText(int32_t id, const char* text) {
  if (FakeControl* c = Find(id)) c->text = text;
}
std::string FakeDialogView::GetText(int32_t id) {
  FakeControl* c = Find(id);
  return c ? c->text : "";
}
void FakeDialogView::SetCheck(int32_t id, bool checked) {
  if (FakeControl* c = Find(id)) c->checked = checked;
}
bool FakeDialogView::IsChecked(int32_t id) {
  FakeControl* c = Find(id);
  return c && c->checked;
}
void FakeDialogView::Enable(int32_t id, bool enabled) {
  if (FakeControl* c = Find(id)) c->enabled = enabled;
}
void FakeDialogView::Show(int32_t id, bool shown) {
  if (FakeControl* c = Find(id)) c->shown = shown;
}
// A new range pulls the old position inside: position 0 becomes 1 when the range is set to 1 to
// 10. minimum must not exceed maximum, which std::clamp requires.
void FakeDialogView::TrackbarSetRange(int32_t id, int32_t minimum, int32_t maximum, bool) {
  if (FakeControl* c = Find(id)) {
    c->minimum = minimum;
    c->maximum = maximum;
    c->position = std::clamp(c->position, minimum, maximum);
  }
}
void FakeDialogView::TrackbarSetTicFreq(int32_t id, int32_t frequency) {
  if (FakeControl* c = Find(id)) c->ticFrequency = frequency;
}
// Clamps to the current range, so the range has to be set before a position outside the default 0
// to 100.
void FakeDialogView::TrackbarSetPos(int32_t id, int32_t position, bool) {
  if (FakeControl* c = Find(id)) c->position = std::clamp(position, c->minimum, c->maximum);
}
int32_t FakeDialogView::TrackbarGetPos(int32_t id) {
  FakeControl* c = Find(id);
  return c ? c->position : 0;
}
// Clears the selection with the items, so no index points into the emptied list.
void FakeDialogView::ComboReset(int32_t id) {
  if (FakeControl* c = Find(id)) {
    c->items.clear();
    c->selection = -1;
  }
}
// Returns where the text ended up. In a sorted box that need not be the end, so a caller must use
// this index for ComboSetItemData.
int32_t FakeDialogView::ComboAddString(int32_t id, const char* text) {
  FakeControl* c = Find(id);
  if (!c) return os::CB::ERR;
  size_t at = c->items.size();
  if (c->flags & resources::ControlFlag::Sorted) {
    at = os::SortedComboPosition(c->items, text);
  }
  // The item data is 0 until ComboSetItemData sets it.
  c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(at), {text, 0});
  return static_cast<int32_t>(at);
}
void FakeDialogView::ComboSetItemData(int32_t id, int32_t index, intptr_t data) {
  FakeControl* c = Find(id);
  if (c && index >= 0 && index < static_cast<int32_t>(c->items.size())) c->items[index].second = data;
}
intptr_t FakeDialogView::ComboGetItemData(int32_t id, int32_t index) {
  FakeControl* c = Find(id);
  if (!c || index < 0 || index >= static_cast<int32_t>(c->items.size())) return os::CB::ERR;
  return c->items[index].second;
}
// An index outside the list, such as -1, clears the selection.
void FakeDialogView::ComboSetCurSel(int32_t id, int32_t index) {
  FakeControl* c = Find(id);
  if (c) c->selection = (index >= 0 && index < static_cast<int32_t>(c->items.size())) ? index : -1;
}
int32_t FakeDialogView::ComboGetCurSel(int32_t id) {
  FakeControl* c = Find(id);
  return c ? c->selection : os::CB::ERR;
}
// An index past the end appends, and a negative one inserts at the front.
void FakeDialogView::TabInsertItem(int32_t id, int32_t index, const char* text) {
  FakeControl* c = Find(id);
  if (!c) return;
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(c->tabs.size()));
  c->tabs.insert(c->tabs.begin() + index, text);
  if (tabSelection_ < 0) tabSelection_ = 0;  // the first tab inserted is selected
}
// The view keeps one tab selection for all ids; Find serves only to record or reject an absent
// control.
int32_t FakeDialogView::TabGetCurSel(int32_t id) { return Find(id) ? tabSelection_ : -1; }
// Only records the box and returns at once, so the script goes on and can read it from
// MessageBoxes().
void FakeDialogView::ShowMessageBox(const char* text, const char* caption, uint32_t flags) {
  boxes_.push_back({text, caption, flags});
}
// Only marks the view as ended. The rest of the script still runs, and a later call replaces the
// result.
void FakeDialogView::EndDialog(intptr_t result) {
  ended_ = true;
  result_ = result;
}

// Scripts of one template queue up and are used in the order they were added, one for each run.
void FakeDialogHost::Script(uint32_t templateId, std::function<void(FakeDialogView&)> actions) {
  scripts_[templateId].push_back(std::move(actions));
}

// An unknown template gives -1 and leaves no entry in runs.
intptr_t FakeDialogHost::RunDialog(uint32_t templateId, gfx::WindowHandle parent,
                                   os::DialogProcedure& procedure) {
  const resources::DialogTemplate* dialog = resources::FindDialog(templateId);
  if (!dialog) return -1;
  FakeDialogView view(*dialog, procedure, *this, nextHandle_++);
  // The procedure fills the controls here, so the script starts from the dialog as the user would
  // first see it.
  view.Send(os::DM::INITDIALOG, 0, 0);
  auto& queue = scripts_[templateId];
  if (!queue.empty()) {
    // The script is moved out and removed before it runs, so a dialog of the same template opened
    // from within it takes the next script and not this one again.
    auto actions = std::move(queue.front());
    queue.erase(queue.begin());
    actions(view);
  }
  // Also ends a dialog whose script closed nothing. If the procedure does not react to the cancel
  // button, the result stays 0.
  if (!view.Ended()) view.PressCancel();
  // Added only when the dialog is over, so a nested dialog stands before the one that opened it.
  runs.push_back({templateId, parent, view.Result(), view.MissingIds()});
  return view.Result();
}

std::string FakeDialogHost::LoadDialogString(uint32_t id) {
  const char* text = resources::FindDialogString(id);
  return text ? Ansi(text) : "";
}

// With processStarts off the start fails and the command line is not recorded.
bool FakeDialogHost::CreateProcessFromCommandLine(const char* commandLine) {
  if (!processStarts) return false;
  processes.push_back(commandLine);
  return true;
}

void FakeDialogHost::ShellOpenUrl(const char* url) { shellOpens.push_back(url); }

namespace {
// Joins root and path into one map key. The comparison is exact, so paths that differ only in case
// are different keys.
std::string KeyName(os::RegRoot root, const char* path) {
  return std::to_string(static_cast<uint32_t>(root)) + ":" + path;
}

// Refers to the value map inside FakeRegistry, so writes show up there and in other open keys of
// the same path. The registry must outlive the key.
class FakeKey : public os::RegistryKey {
 public:
  explicit FakeKey(std::map<std::string, FakeRegistry::Value>& values) : values_(values) {}
  // Follows the Win32 size protocol: with data null it reports only the type and size, and with
  // too small a buffer it copies nothing. For a value of 6 bytes and a buffer of 4, *size becomes
  // 6 and the result is REG_MORE_DATA.
  long QueryValue(const char* name, uint32_t* type, uint8_t* data, uint32_t* size) override {
    auto it = values_.find(name ? name : "");
    if (it == values_.end()) return os::REG_FILE_NOT_FOUND;
    if (type) *type = it->second.type;
    const uint32_t needed = static_cast<uint32_t>(it->second.data.size());
    if (data && size && *size < needed) {
      *size = needed;
      return os::REG_MORE_DATA;
    }
    if (data && needed) std::memcpy(data, it->second.data.data(), needed);
    if (size) *size = needed;
    return os::REG_OK;
  }
  // Copies the bytes and replaces an existing value along with its type.
  long SetValue(const char* name, uint32_t type, const uint8_t* data, uint32_t size) override {
    values_[name ? name : ""] = {type, std::vector<uint8_t>(data, data + size)};
    return os::REG_OK;
  }
  long Close() override { return os::REG_OK; }

 private:
  std::map<std::string, FakeRegistry::Value>& values_;
};
}  // namespace

void FakeRegistry::SetString(os::RegRoot root, const std::string& path, const std::string& name,
                             const std::string& text) {
  std::vector<uint8_t> bytes(text.begin(), text.end());
  // The terminating zero is part of the stored data, so "abc" takes 4 bytes.
  bytes.push_back(0);
  keys[KeyName(root, path.c_str())][name] = {os::RegType::SZ, bytes};
}

// Opens an existing key with its values intact or adds an empty one; map entries stay in place, so
// keys opened earlier remain valid.
long FakeRegistry::CreateKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  *out = std::make_unique<FakeKey>(keys[KeyName(root, path)]);
  return os::REG_OK;
}

// Unlike CreateKey it adds nothing: an absent path gives REG_FILE_NOT_FOUND and leaves *out as it
// was.
long FakeRegistry::OpenKey(os::RegRoot root, const char* path, std::unique_ptr<os::RegistryKey>* out) {
  auto it = keys.find(KeyName(root, path));
  if (it == keys.end()) return os::REG_FILE_NOT_FOUND;
  *out = std::make_unique<FakeKey>(it->second);
  return os::REG_OK;
}

}  // namespace dialogs_test
