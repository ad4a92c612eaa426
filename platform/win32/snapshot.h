// The snapshot tool on Direct3D 8: one moment rendered into the back buffer
// of a hidden window's device and written as PNG.
#pragma once
#include <string>

#include "core/clock.h"
#include "gfx/device.h"
#include "platform/win32/snapshot_options.h"

namespace win32 {

// Draws the picture of one moment into the device's back buffer, as the
// Linux tool does: frame after frame from application time 0 to options.time,
// advancing `clock` (installed as core::Clock(), starting at 0) by 10 ms
// before each frame but the first, each between BeginScene and EndScene, no
// Present. The run-time generator is seeded with options.seed. The scene
// plugs in here: built before the first frame with the options' view,
// brightness and speed, updated and drawn in each.
using MomentRenderer = HRESULT (*)(gfx::Device& device, core::VirtualClock& clock,
                                   const SnapshotOptions& options);

// Frames of 10 ms from application time 0 to T, T itself the last.
uint32_t FrameCount(double time);

// The scene's moment (app::RenderMoment), the tool's default.
HRESULT RenderSceneMoment(gfx::Device& device, core::VirtualClock& clock,
                          const SnapshotOptions& options);

// The background alone.
HRESULT RenderBackgroundMoment(gfx::Device& device, core::VirtualClock& clock,
                               const SnapshotOptions& options);

// The device's back buffer (lockable) as a PNG at path, streamed row by row
// through the shared writer; *hr tells a device failure from a file one.
bool WriteBackBufferPng(gfx::Device& device, const std::string& path, HRESULT* hr,
                        std::string* error);

// Renders and writes options.out; 0 on success, 1 on a device or file
// failure, 128 + 2 when stopped by Ctrl-C (nothing is written then).
int TakeSnapshot(const SnapshotOptions& options, MomentRenderer render);

// The tool: parses argv, 2 on bad options (usage on stderr).
int RunSnapshotTool(int argc, const char* const* argv, MomentRenderer render);

}  // namespace win32
