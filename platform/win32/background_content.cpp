/*
 * Builds the scene for the back buffer's current size, selecting the device in the scene units
 * before they are handed its description.
 */
#include "platform/win32/background_content.h"

namespace win32 {

HRESULT SceneContent::Build(gfx::Device& device) {
  units_.OnUnitSelected(0, &device);
  gfx::Surface* back = nullptr;
  HRESULT hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(hr)) return hr;
  gfx::SurfaceDesc desc;
  hr = back->GetDesc(&desc);
  back->Release();
  if (FAILED(hr)) return hr;
  return units_.OnDeviceReset(desc, 3, 5, scene::ViewKind::Center);
}

}  // namespace win32
