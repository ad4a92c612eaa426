// The display devices of the desktop as monitor records.
#include <gtest/gtest.h>

#include "tests/shell/saver_fixture.h"

namespace shelltest {
namespace {

using namespace os::DisplayDeviceFlags;

// The record's adapterName is read from deviceString, so "Card " and the name identify a device in
// the checks. A handle of 0 goes with a device that is off the desktop.
fakes::FakeMonitor Device(const char* name, uint32_t flags, os::Rect rect, os::MonitorHandle h) {
  fakes::FakeMonitor m;
  m.deviceString = std::string("Card ") + name;
  m.stateFlags = flags;
  m.rect = rect;
  m.handle = h;
  return m;
}

TEST(Monitors, MirrorsTakeNoSlotDetachedDevicesDoAndNineAtMost) {
  Rig r;
  // Twelve devices are listed. The mirror M drops out, leaving eleven for nine slots: A, B and C
  // take 0 to 2 and X0 to X5 take 3 to 8.
  r.os.monitors = {
      Device("A", ATTACHED_TO_DESKTOP | PRIMARY_DEVICE, {0, 0, 1280, 1024}, 0x10),
      Device("M", ATTACHED_TO_DESKTOP | MIRRORING_DRIVER, {0, 0, 1280, 1024}, 0x10),
      Device("B", ATTACHED_TO_DESKTOP, {-1024, -100, 0, 668}, 0x11),  // left of the primary
      Device("C", 0, {0, 0, 800, 600}, 0),                           // not on the desktop
  };
  for (int i = 0; i < 8; ++i)
    r.os.monitors.push_back(Device(("X" + std::to_string(i)).c_str(), ATTACHED_TO_DESKTOP,
                                   {1280 + 640 * i, 0, 1920 + 640 * i, 480},
                                   os::MonitorHandle(0x20 + i)));
  r.Make();
  // Called directly, without Startup, so no window or adapter takes part.
  r.saver->DiscoverMonitors();
  ASSERT_EQ(r.saver->MonitorCount(), 9u);
  // The records lie side by side, so the others are reached by indexing from the first.
  const shell::MonitorRecord* m = &r.saver->Monitor(0);
  EXPECT_STREQ(m[0].adapterName, "Card A");
  EXPECT_EQ(m[0].monitorHandle, 0x10u);
  EXPECT_STREQ(m[1].adapterName, "Card B");
  EXPECT_EQ(m[1].screenRect.left, -1024);
  EXPECT_EQ(m[1].screenRect.top, -100);
  EXPECT_EQ(m[1].screenRect.right, 0);
  EXPECT_EQ(m[1].screenRect.bottom, 668);
  EXPECT_EQ(m[1].monitorHandle, 0x11u);
  EXPECT_STREQ(m[2].adapterName, "Card C");
  EXPECT_EQ(m[2].monitorHandle, 0u);
  // The rectangle of a detached device stays empty, although the fake gives it a width of 800.
  EXPECT_EQ(m[2].screenRect.right, 0);
  EXPECT_STREQ(m[8].adapterName, "Card X5");  // X6 and X7 are left out
  // Finding the monitors does not tie them to Direct3D adapters; that index is still unset after
  // this step.
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(m[i].adapterIndex, shell::kNoIndex);
}

TEST(Monitors, ThePrimaryIsAtTheOriginWhateverItsPositionSays) {
  Rig r;
  r.os.monitors = {Device("A", ATTACHED_TO_DESKTOP | PRIMARY_DEVICE, {0, 0, 800, 600}, 0x10)};
  r.Make();
  // The settings report a position; the primary still starts at (0, 0).
  r.os.monitors[0].rect = {50, 60, 850, 660};
  r.saver->DiscoverMonitors();
  EXPECT_EQ(r.saver->Monitor(0).screenRect.left, 0);
  EXPECT_EQ(r.saver->Monitor(0).screenRect.top, 0);
  // Only the size is taken from the settings: 850 - 50 = 800 and 660 - 60 = 600. Other monitors
  // keep their position, as the negative one of Card B shows above.
  EXPECT_EQ(r.saver->Monitor(0).screenRect.right, 800);
  EXPECT_EQ(r.saver->Monitor(0).screenRect.bottom, 600);
}

}  // namespace
}  // namespace shelltest
