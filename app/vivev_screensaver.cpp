#include "app/vivev_screensaver.h"

#include <cstdio>

#include "core/crt_rand.h"

namespace app {
namespace {
CVivevScreensaver* g_application = nullptr;
}

CVivevScreensaver* TheApplication() { return g_application; }

CVivevScreensaver::CVivevScreensaver(const shell::Platform& platform)
    : shell::CD3DScreensaver(platform) {
  InitNumberSetting(settingsTable_, 1, 5, 1018, "Dorodur Speed", SettingKind::Trackbar);
  InitNumberSetting(settingsTable_, 0, 3, 1020, "Caustic Lighting",
                  SettingKind::Trackbar);
  InitTextSetting(settingsTable_, 2, "", 0, "URL1", SettingKind::ReadOnlyText);
  g_application = this;
  os.InitCommonControls();
  core::CrtSrand(0);
  std::snprintf(registryPath, sizeof registryPath, "%s", kRegistryPath);
  const std::string title = os.LoadString(1000);
  if (!title.empty()) std::snprintf(windowTitle, sizeof windowTitle, "%s", title.c_str());
  useDepthBuffer = true;
}

CVivevScreensaver::~CVivevScreensaver() {
  if (g_application == this) g_application = nullptr;
}

void CVivevScreensaver::ShowConfiguration() {}

void CVivevScreensaver::LoadSettings() {
  if (registry) app::LoadSettings(*registry, registryPath, settingsTable_, soundSettings, this);
}

void CVivevScreensaver::SaveSettings() {
  if (registry) app::SaveSettings(*registry, registryPath, settingsTable_, soundSettings, this);
}

void CVivevScreensaver::OnUnitSelected(uint32_t unitIndex) {
  scenes_.OnUnitSelected(int(unitIndex), currentDevice);
}

HRESULT CVivevScreensaver::CheckDeviceCaps(const gfx::Caps& caps, uint32_t behaviour,
                                           gfx::Format) {
  using namespace gfx::Behaviour;
  if (behaviour & (HARDWARE_VERTEXPROCESSING | MIXED_VERTEXPROCESSING))
    return caps.VertexShaderVersion >= gfx::VS_VERSION_1_0 ? S_OK : E_FAIL;
  return S_OK;
}

scene::ViewKind CVivevScreensaver::CurrentViewKind() const {
  return ViewKindOf(int(unitCount), renderCurDevice.left, allScreensSame == 1);
}

HRESULT CVivevScreensaver::OnDeviceReset() {
  try {
    HRESULT hr = scenes_.OnDeviceReset(backBufferDesc, Brightness(), DorodurSpeed(),
                                       CurrentViewKind());
    if (FAILED(hr)) return hr;
    soundPlayer.PlayResource(kSurfAssetId, false);
  } catch (...) {
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CVivevScreensaver::DrawFrame() {
  scenes_.DrawFrame(appTime);
  return S_OK;
}

HRESULT CVivevScreensaver::OnDeviceLost() { return scenes_.OnDeviceLost(); }

HRESULT CVivevScreensaver::OnDeviceDestroyed() { return scenes_.OnDeviceDestroyed(); }

}  // namespace app
