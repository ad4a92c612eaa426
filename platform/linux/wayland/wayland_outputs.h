// The outputs of a Wayland session as the saver's monitor table sees them:
// one display record per output, placed on the desktop where xdg-output (or
// wl_output) puts it, sized in its logical pixels, so that two outputs side
// by side are the panorama's left and right halves. An output too small or
// too large to draw on gets no record and a line saying why.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/x11/desktop_layout.h"

namespace linuxos {

struct OutputInfo {
  uint32_t id = 0;         // the wl_output's global name
  std::string name;        // "HEADLESS-1", "DP-2"
  int x = 0, y = 0;        // logical position
  int width = 0, height = 0;  // logical size (0: not known, the mode's is used)
  int modeWidth = 0, modeHeight = 0;
  int refreshMilliHz = 0;
};

constexpr int kMinOutputSide = 16, kMaxOutputSide = 8192;

// The records of the usable outputs: the primary (the output at the
// origin, else the top-left one) first, the others in the given order, the
// desktop counted from the primary's corner; each refused output adds a
// line to *refused.
std::vector<DisplayRecord> DisplaysOfOutputs(const std::vector<OutputInfo>& outputs,
                                             std::vector<std::string>* refused);

// Whether two tables show the same outputs at the same places and sizes:
// a change is what makes the saver build its surfaces and devices again.
bool SameDisplays(const std::vector<DisplayRecord>& a, const std::vector<DisplayRecord>& b);

}  // namespace linuxos
