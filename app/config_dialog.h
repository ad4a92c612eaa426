// The configuration dialog (template 106): speed and brightness trackbars,
// the display settings and sound dialogs, and the web site of "URL1". It
// saves every setting when it opens and at OK, and reloads them at Cancel,
// which undoes what the sub-dialogs changed in memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/sound_dialog.h"
#include "os/dialog_view.h"
#include "os/registry.h"

namespace app {

class CVivevScreensaver;

// One settings-table row as the dialog binds it (kind numbers of SettingKind).
struct SettingBinding {
  int32_t kind;
  int32_t* number;
  char* text;  // 256 bytes
  int32_t control;
};

// What the dialog needs from the application.
class ConfigDialogModel {
 public:
  virtual ~ConfigDialogModel() = default;
  virtual void LoadSettings() = 0;
  // REG_OK, or why the settings did not get to the store.
  virtual long SaveSettings() = 0;
  virtual size_t SettingRowCount() = 0;
  virtual SettingBinding SettingRow(size_t index) = 0;
  virtual std::string Url() = 0;  // "URL1"
  virtual os::Registry& Registry() = 0;
  virtual SoundValues Sound() = 0;
  virtual SoundPreview& Preview() = 0;
  virtual void ShowDisplaySettings(gfx::WindowHandle parent) = 0;
};

// What the dialog tells the user when a save was refused with `result`: the
// failure, then the reason, in the dialog strings' language.
std::string SaveFailureText(os::DialogHost& host, long result);

// Table to dialog and dialog to table, by kind.
void SettingsToDialog(ConfigDialogModel& model, os::DialogView& dialog);
void DialogToSettings(ConfigDialogModel& model, os::DialogView& dialog);

class ConfigDialogProcedure : public os::DialogProcedure {
 public:
  ConfigDialogProcedure(ConfigDialogModel& model, os::DialogHost& host) : model_(model), host_(host) {}
  intptr_t HandleDialogMessage(os::DialogView& dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam) override;

 private:
  ConfigDialogModel& model_;
  os::DialogHost& host_;
};

// Dialog 106, modal, owned by parent (may be 0); EndDialog's result.
intptr_t RunConfigurationDialog(os::DialogHost& host, ConfigDialogModel& model,
                                gfx::WindowHandle parent);

// Dialog 106 on the application object: its settings table, sound values
// and player, the shell's monitor and adapter records. Nothing opens without
// a dialog host (-1); a null registry has no registered browser.
intptr_t RunConfigurationDialog(CVivevScreensaver& saver, os::DialogHost* host, os::Registry* registry,
                                gfx::WindowHandle parent);

// Only an absolute http or https address without quotes, spaces or control
// characters is handed to a browser: the address ends up on a command line.
bool IsSafeBrowserUrl(const char* url);

// The registered browser command with the address put in: into the first
// quoted "%1" placeholder, else after one space. False when the result would
// not fit the 260-byte command buffer.
bool BuildBrowserCommand(const char* command, const char* url, std::string* out);

// Starts the browser of HKEY_CLASSES_ROOT "http\shell\open\command" on url;
// false when there is none, it cannot be read, the address is refused or the
// process was not created.
bool OpenUrlInBrowser(const char* url, os::Registry& registry, os::DialogHost& host);

// The web-site button: the registered browser, else the shell's "open".
void OpenWebSite(const char* url, os::Registry& registry, os::DialogHost& host);

}  // namespace app
