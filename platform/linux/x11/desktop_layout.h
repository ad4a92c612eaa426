// The displays of the X server as the saver's monitor table sees them: one
// record per display SDL reports, each with its X screen, its area on that
// screen, its place on one virtual desktop, its modes and a monitor handle,
// plus the MonitorFromRect / MonitorFromPoint rules over them. Separate X
// screens all start at (0, 0) of their own screen; on the virtual desktop
// they stand side by side, left to right in display order, so that a
// two-screen panorama has a left and a right half. Pairs with
// linux_saver_os.h (monitor calls) and gl_graphics.h (adapters and modes).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "os/saver_os.h"
#include "platform/linux/x11/x_monitors.h"

namespace linuxos {

struct DisplayRecord {
  std::string name;                     // SDL's display name
  int screen = 0;                       // X screen number
  gfx::Rect screenArea{0, 0, 0, 0};     // on its X screen
  gfx::Rect desktopRect{0, 0, 0, 0};    // on the virtual desktop
  gfx::DisplayMode desktopMode;         // the current mode
  std::vector<gfx::DisplayMode> modes;  // every mode, in SDL's order
  gfx::MonitorHandle handle = 0;
};

// Monitor handles: stable, non-zero, never a window id of ours.
constexpr gfx::MonitorHandle kMonitorHandleBase = 0x4D0000;
inline gfx::MonitorHandle MonitorHandleOf(size_t index) {
  return kMonitorHandleBase + gfx::MonitorHandle(index) + 1;
}
// The index of a handle, or -1.
int MonitorIndexOf(const std::vector<DisplayRecord>& displays, gfx::MonitorHandle handle);

// Desktop rectangles for displays with these areas: kept where they are
// unless two overlap (separate X screens), then side by side.
std::vector<gfx::Rect> LayOutDesktop(const std::vector<gfx::Rect>& areas);

// MONITOR_DEFAULTTO... semantics: the display with the largest overlap;
// with none, the nearest (DEFAULTTONEAREST), the first (DEFAULTTOPRIMARY)
// or 0 (DEFAULTTONULL).
gfx::MonitorHandle MonitorFromRect(const std::vector<DisplayRecord>& displays,
                                   const gfx::Rect& rect, uint32_t flags);

// The X screen of each display: display i on screen i when there is one
// display per screen, each the size of its screen (how SDL reports separate
// screens); otherwise all on the default screen (outputs of one screen).
std::vector<int> ScreensOfDisplays(const std::vector<gfx::Rect>& displayAreas,
                                   const std::vector<gfx::Rect>& screenSizes, int defaultScreen);

// The displays SDL reports, with their screens. Needs SDL's video subsystem.
std::vector<DisplayRecord> QueryDisplays(int defaultScreen,
                                         const std::vector<gfx::Rect>& screenSizes);

// A display that holds several monitors of its X screen (RandR 1.5 monitors
// set on one output, or two outputs SDL sees as one) becomes one record per
// monitor, so that the saver has a unit on each, as on separate outputs;
// monitorsOfScreen[s] are screen s's, in its coordinates. Handles follow the
// new order.
std::vector<DisplayRecord> SplitByMonitors(const std::vector<DisplayRecord>& displays,
                                           const std::vector<std::vector<XMonitor>>& monitorsOfScreen);

// EnumDisplayDevices and GetMonitorInfo over the records: every display is
// on the desktop, the first is the primary.
bool DisplayDeviceOf(const std::vector<DisplayRecord>& displays, uint32_t index,
                     os::DisplayDevice* out);
bool MonitorInfoOf(const std::vector<DisplayRecord>& displays, gfx::MonitorHandle monitor,
                   os::MonitorInfo* out);

// SDL's pixel format as the nearest Direct3D display format.
gfx::Format DisplayFormatOfBits(int bitsPerPixel);

}  // namespace linuxos
