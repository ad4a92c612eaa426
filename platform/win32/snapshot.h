// The snapshot tool on Direct3D 8: one moment rendered into the back buffer
// of a hidden window's device and written as PNG.
#pragma once
#include <string>

#include "app/snapshot_options.h"
#include "gfx/device.h"

namespace win32 {

// Leaves the picture of one moment in the device's back buffer, not
// presented. It runs on the given device, a virtual clock at 0 and
// the run-time generator seeded with options.seed (a fresh run state).
using MomentRenderer = HRESULT (*)(gfx::Device& device, const app::SnapshotOptions& options);

// The scene's moment (app::RenderMoment), the tool's default.
HRESULT RenderSceneMoment(gfx::Device& device, const app::SnapshotOptions& options);

// The device's back buffer (lockable) as a PNG at path, streamed row by row
// through the shared writer; *hr tells a device failure from a file one.
bool WriteBackBufferPng(gfx::Device& device, const std::string& path, HRESULT* hr,
                        std::string* error);

// Renders and writes options.out; 0 on success, 1 on a device or file
// failure, 128 + 2 when stopped by Ctrl-C (nothing is written then).
int TakeSnapshot(const app::SnapshotOptions& options, MomentRenderer render);

// The tool: parses argv, 2 on bad options (usage on stderr).
int RunSnapshotTool(int argc, const char* const* argv, MomentRenderer render);

}  // namespace win32
