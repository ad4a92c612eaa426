// Ending the saver on input: on the Windows 95/98 family with a saver
// password the system's verifier is asked first (the full-screen devices are
// released for its dialog and made again when the password is refused).
#include <memory>

#include "shell/d3d_screensaver.h"

namespace shell {

void CD3DScreensaver::PreparePasswordCheck() {
  os::SaverPasswords* passwords = os.Passwords();
  is9x = passwords && passwords->IsWin9x();
  if (mode != SaverMode::Full || !is9x || !registry) return;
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

void CD3DScreensaver::Interrupt() {
  if (!(mode == SaverMode::Test || (mode == SaverMode::Full && !checkingPassword))) return;
  if (!(is9x && mode == SaverMode::Full && passwordLibraryLoaded)) {
    EndSaver();
    return;
  }

  for (uint32_t u = 0; u < unitCount; ++u) ReleaseUnitObjects(units[u], u);
  for (uint32_t i = 0; i < adapterCount; ++i)
    if (adapters[i] && adapters[i]->deviceWindow)
      os.ShowWindowRestoreMaximize(adapters[i]->deviceWindow);

  checkingPassword = true;
  const bool ok = os.Passwords()->VerifyPassword(mainWindow);
  checkingPassword = false;
  if (ok) {
    unitCount = 0;  // the devices are gone already
    EndSaver();
    return;
  }

  // Refused: the same units again, and five small movements do not end it at once.
  os.HideCursor();
  mouseMoveCount = 0;
  for (uint32_t u = 0; u < unitCount; ++u) {
    ScreenUnit& unit = units[u];
    HRESULT hr = direct3D ? direct3D->CreateDevice(unit.adapterIndex, unit.deviceType, mainWindow,
                                                   unit.behaviour, &unit.presentParameters,
                                                   unit.device.Put())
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
  if (os::SaverPasswords* passwords = os.Passwords()) passwords->ChangePassword("SCRSAVE", parentWindow);
}

}  // namespace shell
