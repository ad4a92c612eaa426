// The configuration dialog's procedure and the browser start of its web-site
// button.
#include "app/config_dialog.h"

#include <cstring>

#include "resources/dialogs.h"
#include "settings/settings_table.h"

namespace app {
using settings::Setting;
using settings::SettingKind;
using settings::SettingSpec;
using settings::SpecOf;

namespace {
constexpr int32_t kOk = 1, kCancel = 2, kDisplaySettings = 1006, kSound = 1007, kWebSite = 1019;
constexpr int32_t kCheckbox = int32_t(SettingKind::Checkbox), kText = int32_t(SettingKind::Text),
                  kTrackbar = int32_t(SettingKind::Trackbar);

// Positions 0 ... high - low: the stored value less one.
void SetTrackbarRange(os::DialogView& dialog, Setting s) {
  const SettingSpec& spec = SpecOf(s);
  dialog.TrackbarSetRange(spec.control, spec.low - 1, spec.high - 1, false);
}
constexpr size_t kTextBytes = 256;
constexpr size_t kCommandBytes = 260;
}  // namespace

std::string SaveFailureText(os::DialogHost& host, long result) {
  struct Reason {
    long result;
    uint32_t text;
  };
  static constexpr Reason kReasons[] = {
      {os::REG_ACCESS_DENIED, resources::kSaveDeniedString},
      {os::REG_DISK_FULL, resources::kSaveDiskFullString},
      {39, resources::kSaveDiskFullString},  // ERROR_HANDLE_DISK_FULL
      {os::REG_NOT_A_FILE, resources::kSaveNotAFileString},
      {os::REG_FILE_TOO_LARGE, resources::kSaveTooLargeString},
      {os::REG_FILE_EXISTS, resources::kSaveNoCopyNameString},
  };
  std::string reason;
  for (const Reason& r : kReasons)
    if (r.result == result) reason = host.LoadDialogString(r.text);
  // This covers a code missing from the table and also a listed one whose string loads as empty,
  // so the message always carries either a reason or the number.
  if (reason.empty())
    reason = host.LoadDialogString(resources::kSaveSystemErrorString) + " " + std::to_string(result) + ".";
  return host.LoadDialogString(resources::kSaveFailedString) + "\n\n" + reason;
}

// Expects a freshly created dialog: a checkbox whose value is 0 is skipped rather than cleared, so
// calling this on a dialog already in use would leave old ticks standing.
void SettingsToDialog(ConfigDialogModel& model, os::DialogView& dialog) {
  for (size_t i = 0; i < model.SettingRowCount(); ++i) {
    const SettingBinding row = model.SettingRow(i);
    switch (row.kind) {
      case kCheckbox:
        if (*row.number != 0) dialog.SetCheck(row.control, true);  // an unchecked box is left alone
        break;
      case kText:
        dialog.SetText(row.control, row.text);
        break;
      case kTrackbar:
        // The inverse of the + 1 in DialogToSettings: a stored 1 sits at position 0, a stored 10
        // at position 9.
        dialog.TrackbarSetPos(row.control, *row.number - 1, true);
        break;
      default:  // read-only and stored texts have no control
        break;
    }
  }
}

// Writes through the pointers of each SettingBinding, so the model's own values change at once,
// before anything is saved. Rows of other kinds are left as they are.
void DialogToSettings(ConfigDialogModel& model, os::DialogView& dialog) {
  for (size_t i = 0; i < model.SettingRowCount(); ++i) {
    const SettingBinding row = model.SettingRow(i);
    switch (row.kind) {
      case kCheckbox:
        *row.number = dialog.IsChecked(row.control) ? 1 : 0;
        break;
      case kText: {
        const std::string text = dialog.GetText(row.control);
        // Leaves room for the terminating zero: 300 bytes of input give n = 255, and the zero
        // lands in row.text[255], the buffer's last byte.
        const size_t n = text.size() < kTextBytes - 1 ? text.size() : kTextBytes - 1;
        std::memcpy(row.text, text.data(), n);
        row.text[n] = '\0';
        break;
      }
      case kTrackbar:
        *row.number = dialog.TrackbarGetPos(row.control) + 1;
        break;
      default:
        break;
    }
  }
}

// Returns 1 for INITDIALOG and for every COMMAND, even with an id it does not know, and 0 for
// other messages, which leaves those to the default handling.
intptr_t ConfigDialogProcedure::HandleDialogMessage(os::DialogView& dialog, uint32_t message,
                                                    uintptr_t wParam, intptr_t) {
  if (message == os::DM::INITDIALOG) {
    // From now on every value exists in the store. A refusal here is told
    // at OK, where the user can still keep the dialog's values.
    model_.SaveSettings();
    // The ranges come before SettingsToDialog, since a trackbar holds a position to the range it
    // has at that moment.
    SetTrackbarRange(dialog, Setting::DorodurSpeed);
    SetTrackbarRange(dialog, Setting::CausticLighting);
    SettingsToDialog(model_, dialog);
    return 1;
  }
  if (message != os::DM::COMMAND) return 0;
  switch (os::CommandId(wParam)) {
    case kOk: {
      // SaveSettings takes no values from the dialog, so the controls are copied into the model
      // first. After a refused save the model keeps the new values until Cancel reloads it.
      DialogToSettings(model_, dialog);
      const long saved = model_.SaveSettings();
      if (saved != os::REG_OK) {
        // The dialog stays open with the user's values: OK tries again,
        // Cancel leaves without them.
        dialog.ShowMessageBox(SaveFailureText(host_, saved).c_str(),
                              resources::FindDialog(resources::kConfigDialogId)->caption, os::MB::ICONWARNING);
        break;
      }
      dialog.EndDialog(kOk);
      break;
    }
    case kCancel:
      // Relies on the save at INITDIALOG: a value that never reached the store could not be
      // reloaded from it.
      model_.LoadSettings();
      dialog.EndDialog(kCancel);
      break;
    case kDisplaySettings:
      model_.ShowDisplaySettings(dialog.Handle());
      break;
    case kSound:
      RunSoundDialog(host_, dialog.Handle(), model_.Sound(), model_.Preview());
      break;
    case kWebSite:
      if (os::CommandCode(wParam) == os::BN::CLICKED) {
        const std::string url = model_.Url();
        OpenWebSite(url.c_str(), model_.Registry(), host_);
      }
      break;
    default:
      break;
  }
  return 1;
}

intptr_t RunConfigurationDialog(os::DialogHost& host, ConfigDialogModel& model,
                                gfx::WindowHandle parent) {
  ConfigDialogProcedure procedure(model, host);
  return host.RunDialog(106, parent, procedure);
}

bool IsSafeBrowserUrl(const char* url) {
  if (url == nullptr) return false;
  // Folds only the address to lower case, so a prefix must be given in lower case. An address
  // shorter than the prefix mismatches at its terminating zero, before anything behind it is read.
  auto startsWith = [url](const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i) {
      char c = url[i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  size_t start;
  if (startsWith("http://")) start = 7;
  else if (startsWith("https://")) start = 8;
  else return false;
  if (url[start] == '\0' || url[start] == '/') return false;  // no host
  // Goes over the whole address from its start and counts it: 255 bytes pass, 256 are refused.
  // Bytes from 0x7F up are refused too, so a non-ASCII address must arrive already encoded.
  size_t n = 0;
  for (; url[n]; ++n) {
    const unsigned char c = static_cast<unsigned char>(url[n]);
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '\'') return false;
  }
  return n < kTextBytes;
}

// The quotes around %1 are kept. In "b.exe" "%1" the placeholder is found at 8: the first 9
// characters include its opening quote, and the rest resumes at 11 with the closing one. The limit
// leaves room for a zero, so 259 characters fit; out is written even when the result is false.
bool BuildBrowserCommand(const char* command, const char* url, std::string* out) {
  const std::string cmd(command);
  const size_t placeholder = cmd.find("\"%1\"");
  if (placeholder != std::string::npos)
    *out = cmd.substr(0, placeholder + 1) + url + cmd.substr(placeholder + 3);
  else
    *out = cmd + " " + url;
  return out->size() < kCommandBytes;
}

bool OpenUrlInBrowser(const char* url, os::Registry& registry, os::DialogHost& host) {
  if (!IsSafeBrowserUrl(url)) return false;
  std::unique_ptr<os::RegistryKey> key;
  if (registry.OpenKey(os::RegRoot::ClassesRoot, "http\\shell\\open\\command", &key) != os::REG_OK || !key)
    return false;
  // Zero-filled, so that a shorter value stored without its terminating zero still ends inside the
  // buffer.
  char command[kCommandBytes] = {};
  uint32_t type = 0;
  uint32_t size = kCommandBytes;
  const long status = key->QueryValue("", &type, reinterpret_cast<uint8_t*>(command), &size);
  key.reset();
  if (status != os::REG_OK) return false;
  constexpr uint32_t kExpandSz = 2;
  if (type != os::RegType::SZ && type != kExpandSz) return false;
  // A value that fills the buffer without its terminating zero is cut off.
  if (size >= kCommandBytes && command[kCommandBytes - 1] != '\0') return false;
  command[kCommandBytes - 1] = '\0';
  std::string line;
  if (!BuildBrowserCommand(command, url, &line)) return false;
  return host.CreateProcessFromCommandLine(line.c_str());
}

void OpenWebSite(const char* url, os::Registry& registry, os::DialogHost& host) {
  // Checked here as well because OpenUrlInBrowser returns false both for a refused address and for
  // a missing browser. Without this line a refused address would go on to ShellOpenUrl.
  if (!IsSafeBrowserUrl(url)) return;
  if (!OpenUrlInBrowser(url, registry, host)) host.ShellOpenUrl(url);
}

}  // namespace app
