// The parts of the shell's state, each holding its own fields: the three
// tables, the unit being drawn, the frame clock, the mouse count, the
// password gate and the recorded failure. CD3DScreensaver keeps them
// private; the application sees the unit being drawn and the frame clock
// read-only.
#pragma once
#include <cstdint>
#include <memory>

#include "core/hresult.h"
#include "gfx/device.h"
#include "os/registry.h"
#include "os/saver_os.h"
#include "shell/frame_loop.h"
#include "shell/saver_records.h"

namespace shell {

// The display devices of the desktop, one record each.
struct MonitorTable {
  MonitorRecord records[kMaxMonitors];
  uint32_t count = 0;

  MonitorRecord& operator[](uint32_t i) { return records[i]; }
  const MonitorRecord& operator[](uint32_t i) const { return records[i]; }
  // Fills the table from the system's display devices (mirroring drivers take no slot).
  void Discover(os::SaverOs& os);
  // The record of a monitor handle, or null.
  MonitorRecord* Find(gfx::MonitorHandle handle);
};

// The Direct3D adapters; records are allocated while they are enumerated.
struct AdapterTable {
  std::unique_ptr<AdapterRecord> records[kMaxAdapters];
  uint32_t count = 0;

  // The record of an enumerated adapter, or null.
  AdapterRecord* Get(uint32_t i) const { return i < count ? records[i].get() : nullptr; }
  void Clear() {
    for (auto& r : records) r.reset();
    count = 0;
  }
};

// The rendering targets, one device each.
struct UnitTable {
  ScreenUnit records[kMaxUnits];
  uint32_t count = 0;

  ScreenUnit& operator[](uint32_t i) { return records[i]; }
  const ScreenUnit& operator[](uint32_t i) const { return records[i]; }
};

// The unit ActivateUnit made current: what the application draws with.
struct CurrentUnit {
  gfx::Device* currentDevice = nullptr;  // the unit's device
  gfx::Rect renderCurDevice{0, 0, 0, 0};   // its rectangle
  gfx::SurfaceDesc backBufferDesc{};
  char deviceStatus[900] = {}, frameStatus[400] = {};  // copies of the unit's texts
};

// The frame loop's clock, read at the start of every frame.
struct FrameClock {
  float appTime = 0, elapsedTime = 0, framesPerSecond = 0;
  FrameStatistics statistics;
  uint32_t presentedFrames = 0;
};

// Distinct mouse positions since the last reset.
struct MouseMoves {
  uint32_t mouseMoveCount = 0;
  int16_t lastMouseX = -1, lastMouseY = -1;

  // Counts the position of a mouse message's lParam; false when it is the last one again.
  bool Moved(intptr_t lParam);
  void Reset() { mouseMoveCount = 0; }
};

// The saver password of the Windows 95/98 family.
struct PasswordGate {
  bool is9x = false;
  bool passwordLibraryLoaded = false;  // the verifier of "PASSWORD.CPL" is loaded
  bool checkingPassword = false;

  // Learns the platform and, for the full-screen saver with
  // "ScreenSaveUsePassword" set, loads the verifier.
  void Prepare(os::SaverOs& os, os::Registry* registry, bool fullScreen);
  // Lets the verifier go, if it was loaded.
  void Release(os::SaverOs& os);
};

// A recorded failure and the error box's clock.
struct SaverError {
  bool errorMode = false;
  HRESULT errorCode = 0;
  char errorText[4000] = {};  // loaded from errorCode when the box first steps
  uint32_t lastStepTime = 0;  // timeGetTime of the previous error-box step
  bool stepStarted = false;

  void Record(HRESULT code) {
    errorMode = true;
    errorCode = code;
  }
};

}  // namespace shell
