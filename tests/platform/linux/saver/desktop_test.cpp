// The displays as the saver's monitor table sees them, keys and pointer
// positions as window messages carry them, the adapter identifier.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <cstring>

#include "os/saver_os.h"
#include "platform/linux/x11/desktop_layout.h"
#include "platform/linux/gl/gl_graphics.h"
#include "platform/linux/x11/linux_saver_os.h"

namespace {

using gfx::Rect;
using linuxos::DisplayRecord;

// Builds one record per area: screenArea is the place on the X screen, desktopRect the place
// LayOutDesktop gives it, and the handle follows from the index. It relies on LayOutDesktop
// returning as many rectangles as it was given, since desk[i] is read unchecked. Screen, modes and
// name keep their defaults; a test that needs them fills them in afterwards.
std::vector<DisplayRecord> Displays(const std::vector<Rect>& areas) {
  std::vector<DisplayRecord> out;
  std::vector<Rect> desk = linuxos::LayOutDesktop(areas);
  for (size_t i = 0; i < areas.size(); ++i) {
    DisplayRecord d;
    d.screenArea = areas[i];
    d.desktopRect = desk[i];
    d.handle = linuxos::MonitorHandleOf(i);
    out.push_back(d);
  }
  return out;
}

bool Same(const Rect& a, const Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(DesktopLayout, SeparateScreensStandSideBySide) {
  // Two X screens both start at (0, 0): left to right in display order.
  auto d = linuxos::LayOutDesktop({{0, 0, 1024, 768}, {0, 0, 800, 600}});
  EXPECT_TRUE(Same(d[0], {0, 0, 1024, 768}));
  // The second screen starts where the first ends: left is 1024 and right is 1024 + 800 = 1824,
  // while the height stays its own 600.
  EXPECT_TRUE(Same(d[1], {1024, 0, 1824, 600}));
  // One screen with several outputs keeps their places, left of 0 too.
  auto k = linuxos::LayOutDesktop({{0, 0, 1920, 1080}, {-1280, 0, 0, 1024}});
  // These two areas meet at x = 0 without overlapping, so both come back unchanged; nothing is
  // shifted to make the leftmost edge 0.
  EXPECT_TRUE(Same(k[0], {0, 0, 1920, 1080}));
  EXPECT_TRUE(Same(k[1], {-1280, 0, 0, 1024}));
  EXPECT_EQ(linuxos::LayOutDesktop({}).size(), 0u);
}

// ScreensOfDisplays takes the display areas, the screen areas and the default screen's index, and
// returns one screen index per display.
TEST(DesktopLayout, DisplaysFindTheirScreens) {
  using V = std::vector<int>;
  // Separate screens, one display each.
  EXPECT_EQ(linuxos::ScreensOfDisplays({{0, 0, 1024, 768}, {0, 0, 800, 600}},
                                       {{0, 0, 1024, 768}, {0, 0, 800, 600}}, 0),
            (V{0, 1}));
  // Two outputs of one screen.
  EXPECT_EQ(linuxos::ScreensOfDisplays({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}},
                                       {{0, 0, 3200, 1080}}, 0),
            (V{0, 0}));
  // As many displays as screens but not their sizes: all on the default one.
  EXPECT_EQ(linuxos::ScreensOfDisplays({{0, 0, 1920, 1080}, {1920, 0, 3840, 1080}},
                                       {{0, 0, 3840, 1080}, {0, 0, 640, 480}}, 1),
            (V{1, 1}));
  // Equal counts with equal sizes pair up by index. No displays give an empty result even though a
  // screen exists.
  EXPECT_EQ(linuxos::ScreensOfDisplays({{0, 0, 800, 600}}, {{0, 0, 800, 600}}, 0), (V{0}));
  EXPECT_TRUE(linuxos::ScreensOfDisplays({}, {{0, 0, 800, 600}}, 0).empty());
}

// The flags matter only for a rectangle that touches no display. The one from 1800 to 2500 has 120
// columns on the first display and 580 on the second, so the second wins. For the nearest display,
// x = 5000 lies 1800 past the second's right edge and much further from the first.
TEST(DesktopLayout, MonitorFromRectFollowsTheDefaultFlags) {
  auto d = Displays({{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}});
  const gfx::MonitorHandle first = d[0].handle, second = d[1].handle;
  struct Case {
    Rect r;
    uint32_t flags;
    gfx::MonitorHandle want;
  } cases[] = {
      {{0, 0, 1920, 1080}, os::MonitorFlags::DEFAULTTONULL, first},
      {{1920, 0, 3200, 1024}, os::MonitorFlags::DEFAULTTONULL, second},
      // Most of the rectangle on the second display.
      {{1800, 0, 2500, 500}, os::MonitorFlags::DEFAULTTONULL, second},
      {{5000, 0, 5100, 100}, os::MonitorFlags::DEFAULTTONULL, 0},
      {{5000, 0, 5100, 100}, os::MonitorFlags::DEFAULTTOPRIMARY, first},
      {{5000, 0, 5100, 100}, os::MonitorFlags::DEFAULTTONEAREST, second},
      {{-500, -500, -400, -400}, os::MonitorFlags::DEFAULTTONEAREST, first},
      {{-500, -500, -400, -400}, os::MonitorFlags::DEFAULTTONULL, 0},
      // A point (empty rectangle) inside a display.
      {{2000, 10, 2000, 10}, os::MonitorFlags::DEFAULTTONULL, second},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linuxos::MonitorFromRect(d, c.r, c.flags), c.want)
        << c.r.left << "," << c.r.top << " flags " << c.flags;
  // Without displays there is no primary to fall back on, so even DEFAULTTOPRIMARY gives 0.
  EXPECT_EQ(linuxos::MonitorFromRect({}, {0, 0, 10, 10}, os::MonitorFlags::DEFAULTTOPRIMARY), 0u);
}

TEST(DesktopLayout, MonitorHandlesAreStableAndNeverZero) {
  // Three equal areas still need three different handles. If two shared one, MonitorIndexOf would
  // return the same index for both and the loop would fail.
  auto d = Displays({{0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}});
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_NE(d[i].handle, 0u);
    EXPECT_EQ(d[i].handle, linuxos::MonitorHandleOf(i));
    EXPECT_EQ(linuxos::MonitorIndexOf(d, d[i].handle), int(i));
  }
  // Zero and a handle that no record carries both give -1, so a caller has to check the result
  // before using it as an index.
  EXPECT_EQ(linuxos::MonitorIndexOf(d, 0), -1);
  EXPECT_EQ(linuxos::MonitorIndexOf(d, 12345), -1);
}

TEST(DesktopLayout, ADisplayOfSeveralMonitorsBecomesOneRecordEach) {
  using M = std::vector<linuxos::XMonitor>;
  const Rect wide{0, 0, 2560, 1024};
  struct Case {
    const char* what;
    std::vector<Rect> displays;  // each on screen 0 unless two, then one screen each
    std::vector<M> monitors;     // per screen
    std::vector<Rect> want;      // desktop rectangles
  };
  // A display is split only by monitors that lie within it: B from 1000 to 2000 passes the
  // display's edge at 1280, so that display stays whole. Monitor places are relative to their X
  // screen and must be moved onto the desktop. In the last case the second screen stands at 1024,
  // so its right monitor at 800 to 1600 ends up at 1824 to 2624.
  const Case cases[] = {
      {"two monitors on one output", {wide},
       {M{{"LEFT", {0, 0, 1280, 1024}}, {"RIGHT", {1280, 0, 2560, 1024}}}},
       {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}}},
      {"the screen's own monitor", {wide}, {M{{"screen", wide}}}, {wide}},
      {"no monitor reported", {wide}, {M{}}, {wide}},
      {"mirrored: one place twice", {wide}, {M{{"A", wide}, {"B", wide}}}, {wide}},
      {"outputs SDL lists already", {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}},
       {M{{"A", {0, 0, 1280, 1024}}, {"B", {1280, 0, 2560, 1024}}}},
       {{0, 0, 1280, 1024}, {1280, 0, 2560, 1024}}},
      {"a monitor reaching past the display", {{0, 0, 1280, 1024}},
       {M{{"A", {0, 0, 1280, 1024}}, {"B", {1000, 0, 2000, 1024}}}}, {{0, 0, 1280, 1024}}},
      {"separate screens, the second split", {{0, 0, 1024, 768}, {0, 0, 1600, 600}},
       {M{{"S0", {0, 0, 1024, 768}}}, M{{"L", {0, 0, 800, 600}}, {"R", {800, 0, 1600, 600}}}},
       {{0, 0, 1024, 768}, {1024, 0, 1824, 600}, {1824, 0, 2624, 600}}},
  };
  for (const Case& c : cases) {
    std::vector<DisplayRecord> in = Displays(c.displays);
    // Several monitor lists mean separate screens, and such a case must have one list for each
    // display, because the display's index then becomes its screen number.
    const bool separate = c.monitors.size() > 1;
    for (size_t i = 0; i < in.size(); ++i) {
      in[i].screen = separate ? int(i) : 0;
      in[i].desktopMode = {uint32_t(c.displays[i].right - c.displays[i].left),
                           uint32_t(c.displays[i].bottom - c.displays[i].top), 60,
                           gfx::Format::X8R8G8B8};
      // The second mode is there to be dropped: a split record must end up with a single mode,
      // which shows that the list was replaced and not copied from the display.
      in[i].modes = {in[i].desktopMode, {640, 480, 60, gfx::Format::X8R8G8B8}};
    }
    std::vector<DisplayRecord> out = linuxos::SplitByMonitors(in, c.monitors);
    // This must stop the test on a mismatch, since the loop below reads c.want[i] for each record
    // that came out.
    ASSERT_EQ(out.size(), c.want.size()) << c.what;
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_TRUE(Same(out[i].desktopRect, c.want[i])) << c.what << " " << i;
      // Handles are given anew over the resulting list. In the last case the input display at
      // index 1 becomes records 1 and 2, and each carries the handle of its new place.
      EXPECT_EQ(out[i].handle, linuxos::MonitorHandleOf(i)) << c.what;
      if (out[i].name.empty()) continue;  // a display kept whole (split ones take the monitor's name)
      // A monitor of a split display offers its own size, at the display's rate and format.
      const Rect& a = out[i].screenArea;
      EXPECT_EQ(out[i].modes.size(), 1u) << c.what;
      EXPECT_EQ(out[i].desktopMode.Width, uint32_t(a.right - a.left)) << c.what;
      EXPECT_EQ(out[i].desktopMode.Height, uint32_t(a.bottom - a.top)) << c.what;
      EXPECT_EQ(out[i].desktopMode.RefreshRate, 60u) << c.what;
    }
  }
}

TEST(WindowMessages, KeysAndPointerPositions) {
  // Letters give the code of the capital whichever case the keysym has.
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_a), uint32_t('A'));
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_Q), uint32_t('Q'));
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_7), uint32_t('7'));
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_Escape), 0x1Bu);
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_space), 0x20u);
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_F1), 0x70u);
  // The function keys run on from F1 at 0x70, so F10 is 0x70 + 9 = 0x79.
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_F10), 0x79u);
  EXPECT_EQ(linuxos::VirtualKeyOfKeysym(XK_Left), 0x25u);
  // Alt alone, F10 alone and anything with Alt held come as WM_SYSKEYDOWN.
  EXPECT_TRUE(linuxos::IsSystemKey(XK_Alt_L, false));
  EXPECT_TRUE(linuxos::IsSystemKey(XK_F10, false));
  EXPECT_TRUE(linuxos::IsSystemKey(XK_x, true));
  EXPECT_FALSE(linuxos::IsSystemKey(XK_x, false));
  EXPECT_FALSE(linuxos::IsSystemKey(XK_F9, false));
  // Signed 16-bit halves, as GET_X_LPARAM / GET_Y_LPARAM read them.
  for (auto [x, y] : {std::pair{0, 0}, {17, 4000}, {-1, -1}, {-32768, 32767}, {1023, -5}}) {
    // For (1023, -5) the low half is 0x03FF and the high half 0xFFFB, which int16_t turns back
    // into -5. The pair (-32768, 32767) fails if the sign of x spills into the high half, as y
    // would then read -1.
    intptr_t lp = linuxos::PointLParam(x, y);
    EXPECT_EQ(int16_t(uint32_t(lp) & 0xFFFF), x);
    EXPECT_EQ(int16_t(uint32_t(lp) >> 16), y);
  }
}

TEST(AdapterIdentifier, SameStringsSameBytes) {
  uint8_t a[16], b[16], c[16], e[16];
  linuxos::DeviceIdentifierOf("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", a);
  linuxos::DeviceIdentifierOf("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", b);
  linuxos::DeviceIdentifierOf("Mesa", "llvmpipe (LLVM 15.0.7, 256 bits)", c);
  // Joined together, these two strings read the same as those of a; only the place where the first
  // one ends differs, and that must change the bytes too.
  linuxos::DeviceIdentifierOf("Mesall", "vmpipe (LLVM 15.0.6, 256 bits)", e);
  EXPECT_EQ(std::memcmp(a, b, 16), 0);
  EXPECT_NE(std::memcmp(a, c, 16), 0);
  EXPECT_NE(std::memcmp(a, e, 16), 0);
  uint8_t zero[16] = {};
  // All zero means "no adapter saved" in the screen settings.
  EXPECT_NE(std::memcmp(a, zero, 16), 0);
}

}  // namespace
