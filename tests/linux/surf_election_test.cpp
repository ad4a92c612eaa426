// Which of xscreensaver's windows is watched (it covers a monitor) and which
// is a preview (it does not): only a watched one may play the surf.
#include "platform/linux/surf_election.h"

#include <gtest/gtest.h>

namespace {

TEST(SurfElection, AWindowIsWatchedWhenItCoversAMonitor) {
  const std::vector<gfx::Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  struct Case {
    const char* what;
    gfx::Rect window;
    std::vector<gfx::Rect> monitors;
    bool watched;
  };
  const Case cases[] = {
      {"the daemon's window over the left monitor", {0, 0, 1920, 1080}, two, true},
      {"the daemon's window over the right monitor", {1920, 0, 3200, 1024}, two, true},
      {"the root window over both", {0, 0, 3200, 1080}, two, true},
      {"the settings program's preview pane", {700, 120, 1020, 360}, two, false},
      {"a window one pixel short", {0, 0, 1919, 1080}, two, false},
      {"a window over half of each", {960, 0, 2560, 1024}, two, false},
      {"no monitors known", {0, 0, 1920, 1080}, {}, false},
      {"an empty monitor is none", {0, 0, 10, 10}, {{5, 5, 5, 5}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linuxos::CoversAMonitor(c.window, c.monitors), c.watched) << c.what;
}

}  // namespace
