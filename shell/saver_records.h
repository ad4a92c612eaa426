// The shell's fixed-capacity tables: monitors, Direct3D adapters with their
// devices and sorted full-screen modes, and the screen units (one device each).
#pragma once
#include <cstdint>

#include "gfx/device.h"
#include "gfx/graphics.h"
#include "gfx/ref.h"

namespace shell {

constexpr uint32_t kNoIndex = 0xFFFFFFFF;  // no adapter / no monitor
constexpr uint32_t kNoChoice = 0xFFFF;     // currentMode / currentDevice during selection
constexpr int kMaxMonitors = 9, kMaxAdapters = 9, kMaxUnits = 9;
constexpr int kMaxDevicesPerAdapter = 3, kMaxModesPerDevice = 1500;

// Position and motion of the error box on one monitor; width 0: not placed.
struct ErrorBox {
  float x = 0, y = 0, width = 0, height = 0, xVelocity = 0, yVelocity = 0;
};

struct MonitorRecord {
  char adapterName[128] = {};
  gfx::MonitorHandle monitorHandle = 0;
  gfx::Rect screenRect{0, 0, 0, 0};
  uint32_t adapterIndex = kNoIndex;
  gfx::WindowHandle window = 0;
  ErrorBox errorBox;
};

struct ModeRecord {
  uint32_t width = 0, height = 0;
  gfx::Format format = gfx::Format::UNKNOWN;
  uint32_t behaviour = 0;  // D3DCREATE_...
  gfx::Format depthFormat = gfx::Format::UNKNOWN;
};

struct DeviceRecord {
  gfx::DeviceType deviceType = gfx::DeviceType::HAL;
  gfx::Caps caps;
  bool canDoWindowed = false;
  uint32_t modeCount = 0;
  ModeRecord modes[kMaxModesPerDevice];
  uint32_t currentMode = 0;
};

struct AdapterRecord {
  uint32_t monitorIndex = kNoIndex;
  gfx::AdapterIdentifier identifier;
  gfx::DisplayMode desktopMode;
  uint32_t deviceCount = 0;
  DeviceRecord devices[kMaxDevicesPerAdapter];
  bool hasHal = false, hasSoftware = false;
  bool hasCompatibleHal = false, hasCompatibleSoftware = false;
  uint32_t preferredWidth = 0, preferredHeight = 0;  // width 0: automatic
  gfx::Format preferredFormat = gfx::Format::UNKNOWN;
  bool leaveBlack = false;
  bool disableHardware = false;
  uint32_t currentDevice = 0;
  gfx::WindowHandle deviceWindow = 0;
};

struct ScreenUnit {
  uint32_t adapterIndex = 0;
  uint32_t monitorIndex = 0;
  gfx::DeviceType deviceType = gfx::DeviceType::HAL;
  uint32_t behaviour = 0;
  gfx::Ref<gfx::Device> device;
  gfx::PresentParameters presentParameters;
  bool objectsCreated = false;
  bool objectsReset = false;
  char deviceStatus[900] = {};
  char frameStatus[400] = {};
};

}  // namespace shell
