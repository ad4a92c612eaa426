/*
 * Serves the frame loop's hooks from one scene per render unit. BuildUnit notes the monitor
 * position, selects the unit and builds its scene; later ActivateUnit chooses the unit that
 * DrawFrame and OnDeviceReset work on.
 */
#include "app/saver_frames.h"

namespace app {

SaverFrames::SaverFrames(std::span<shell::RenderUnit> units, const shell::FrameTimes* times,
                         const SceneSettings& settings)
    : units_(units), times_(times), settings_(settings) {}

HRESULT SaverFrames::BuildUnit(int unit, int32_t monitorLeft) {
  if (unit < 0 || unit >= int(units_.size()) || unit >= kSceneCount) return E_INVALIDARG;
  monitorLeft_[unit] = monitorLeft;
  // Selection comes first because OnDeviceReset takes its device and monitor position from
  // current_.
  ActivateUnit(unit);
  return OnDeviceReset();
}

void SaverFrames::ActivateUnit(int unit) {
  // An invalid index leaves the previously selected unit current.
  if (unit < 0 || unit >= int(units_.size()) || unit >= kSceneCount) return;
  current_ = unit;
  scenes_.OnUnitSelected(unit, units_[unit].device);
}

void SaverFrames::DrawFrame() {
  if (current_ < 0 || !units_[current_].device) return;
  scenes_.DrawFrame(times_ ? times_->appTime : 0.0f);
}

HRESULT SaverFrames::OnDeviceLost() { return scenes_.OnDeviceLost(); }

HRESULT SaverFrames::OnDeviceReset() {
  if (current_ < 0) return E_FAIL;
  gfx::Device* device = units_[current_].device;
  if (!device) return E_FAIL;
  gfx::SurfaceDesc desc;
  gfx::Surface* backBuffer = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, gfx::BackBufferType::MONO, &backBuffer)) && backBuffer) {
    backBuffer->GetDesc(&desc);
    // GetBackBuffer adds a reference, and a back buffer still referenced would make a later device
    // reset fail.
    backBuffer->Release();
  }
  scene::ViewKind view =
      ViewKindOf(int(units_.size()), monitorLeft_[current_], settings_.allScreensSame);
  return scenes_.OnDeviceReset(desc, settings_.brightness, settings_.speed, view);
}

}  // namespace app
