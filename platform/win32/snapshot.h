// The snapshot tool on Direct3D 8: one moment rendered into the back buffer
// of a hidden window's device and written as PNG.
#pragma once
#include "gfx/device.h"
#include "platform/win32/snapshot_options.h"

namespace win32 {

// Draws the picture of one moment into the device's back buffer, with
// BeginScene/EndScene and without Present. When it runs, core::Clock() is a
// virtual clock reading options.time and the run-time generator is seeded
// with options.seed; the scene plugs in here (built with the options' view,
// brightness and speed, advanced to the clock's time, drawn).
using MomentRenderer = HRESULT (*)(gfx::Device& device, const SnapshotOptions& options);

// Today's moment: the background alone.
HRESULT RenderBackgroundMoment(gfx::Device& device, const SnapshotOptions& options);

// Renders and writes options.out; 0 on success, 1 on a device or file failure.
int TakeSnapshot(const SnapshotOptions& options, MomentRenderer render);

// The tool: parses argv, 2 on bad options (usage on stderr).
int RunSnapshotTool(int argc, const char* const* argv, MomentRenderer render);

}  // namespace win32
