// Ending the saver on input: on the Windows 95/98 family with a saver
// password the system's verifier is asked first (the full-screen devices are
// released for its dialog and made again when the password is refused).
#include <memory>

#include "shell/d3d_screensaver.h"

namespace shell {

void PasswordGate::Prepare(os::SaverOs& os, os::Registry* registry, bool fullScreen) {
  os::SaverPasswords* passwords = os.Passwords();
  is9x = passwords && passwords->IsWin9x();
  if (!fullScreen || !is9x || !registry) return;
  std::unique_ptr<os::RegistryKey> key;
  if (registry->OpenKey(os::RegRoot::CurrentUser, "Control Panel\\Desktop", &key) != os::REG_OK ||
      !key)
    return;
  uint32_t value = 0, size = sizeof value, type = 0;
  if (key->QueryValue("ScreenSaveUsePassword", &type, reinterpret_cast<uint8_t*>(&value), &size) ==
          os::REG_OK &&
      size == sizeof value && value != 0)
    passwordLibraryLoaded = passwords->LoadPasswordVerifier();
}

void PasswordGate::Release(os::SaverOs& os) {
  if (!passwordLibraryLoaded) return;
  os.Passwords()->FreePasswordVerifier();
  passwordLibraryLoaded = false;
}

void CD3DScreensaver::PreparePasswordCheck() {
  password_.Prepare(os_, registry_, mode_ == SaverMode::Full);
}

void CD3DScreensaver::Interrupt() {
  if (!(mode_ == SaverMode::Test || (mode_ == SaverMode::Full && !password_.checkingPassword)))
    return;
  if (!(password_.is9x && mode_ == SaverMode::Full && password_.passwordLibraryLoaded)) {
    EndSaver();
    return;
  }

  for (uint32_t u = 0; u < units_.count; ++u) ReleaseUnitObjects(units_[u], u);
  for (uint32_t i = 0; i < adapters_.count; ++i)
    if (const AdapterRecord* a = adapters_.Get(i); a && a->deviceWindow)
      os_.ShowWindowRestoreMaximize(a->deviceWindow);

  password_.checkingPassword = true;
  const bool ok = os_.Passwords()->VerifyPassword(mainWindow_);
  password_.checkingPassword = false;
  if (ok) {
    units_.count = 0;  // the devices are gone already
    EndSaver();
    return;
  }

  // Refused: the same units again, and five small movements do not end it at once.
  os_.HideCursor();
  mouse_.Reset();
  for (uint32_t u = 0; u < units_.count; ++u) {
    ScreenUnit& unit = units_[u];
    HRESULT hr = direct3D_ ? direct3D_->CreateDevice(unit.adapterIndex, unit.deviceType,
                                                     mainWindow_, unit.behaviour,
                                                     &unit.presentParameters, unit.device.Put())
                           : E_FAIL;
    if (FAILED(hr)) {
      unit.device.Reset();
      SetErrorMode(SAVERERR_CREATE_DEVICE);
      continue;
    }
    ActivateUnit(u);
    if (FAILED(OnDeviceCreated())) {
      SetErrorMode(SAVERERR_OBJECTS_FAILED);
      continue;
    }
    unit.objectsCreated = true;
    if (FAILED(OnDeviceReset())) {
      SetErrorMode(SAVERERR_OBJECTS_FAILED);
      continue;
    }
    unit.objectsReset = true;
  }
}

void CD3DScreensaver::ChangeSaverPassword() {
  if (os::SaverPasswords* passwords = os_.Passwords())
    passwords->ChangePassword("SCRSAVE", parentWindow_);
}

}  // namespace shell
