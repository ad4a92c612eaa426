// The Wayland back-end's rules that need no compositor: outputs to monitor
// records, and when a run uses Wayland at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/linux/wayland/wayland_outputs.h"
#include "platform/linux/wayland/wayland_saver_os.h"

namespace linuxos {
namespace {

std::string Text(const gfx::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

TEST(WaylandOutputs, SideBySideOutputsKeepTheirPlacesAndUnusableOnesAreLeftOut) {
  std::vector<OutputInfo> outputs(5);
  outputs[0] = {31, "HEADLESS-1", 0, 0, 640, 480, 640, 480, 60000};
  outputs[1] = {32, "HEADLESS-2", 640, 0, 640, 480, 640, 480, 59940};
  outputs[2] = {33, "HEADLESS-3", 1280, 0, 16384, 768, 16384, 768, 60000};
  outputs[3] = {34, "HEADLESS-4", 17664, 0, 1, 1, 1, 1, 60000};
  // No xdg-output: the mode's size, at the origin.
  outputs[4] = {35, "", 0, 0, 0, 0, 800, 600, 0};
  std::vector<std::string> refused;
  std::vector<DisplayRecord> d = DisplaysOfOutputs(outputs, &refused);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(Text(d[0].desktopRect), "0,0,640,480");
  EXPECT_EQ(Text(d[1].desktopRect), "640,0,1280,480");
  EXPECT_EQ(Text(d[2].desktopRect), "0,0,800,600");
  EXPECT_EQ(d[2].name, "output 35");
  EXPECT_EQ(d[1].desktopMode.RefreshRate, 60u);
  EXPECT_EQ(d[1].screen, 32);
  // Handles follow the records, so the primary is the first usable output.
  EXPECT_EQ(d[0].handle, MonitorHandleOf(0));
  EXPECT_EQ(d[2].handle, MonitorHandleOf(2));
  ASSERT_EQ(refused.size(), 2u);
  // An output left of the one at the origin: that one stays the primary.
  std::vector<OutputInfo> leftOfPrimary = {{41, "B", 800, 0, 640, 480, 640, 480, 60000},
                                           {42, "A", 0, 0, 800, 600, 800, 600, 60000}};
  d = DisplaysOfOutputs(leftOfPrimary, nullptr);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "A");
  EXPECT_EQ(Text(d[1].desktopRect), "800,0,1440,480");
  // None at the origin: the top-left one is, and the desktop starts there.
  std::vector<OutputInfo> shifted = {{51, "R", 1920, 100, 640, 480, 640, 480, 60000},
                                     {52, "L", 1280, 100, 640, 480, 640, 480, 60000}};
  d = DisplaysOfOutputs(shifted, nullptr);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].name, "L");
  EXPECT_EQ(Text(d[0].desktopRect), "0,0,640,480");
  EXPECT_EQ(Text(d[1].desktopRect), "640,0,1280,480");
  EXPECT_NE(refused[0].find("HEADLESS-3 is 16384x768"), std::string::npos) << refused[0];
  EXPECT_NE(refused[1].find("HEADLESS-4 is 1x1"), std::string::npos) << refused[1];
}

// Headless sway cannot take an output away (its "output X disable" answers
// success and leaves the output on), so removal is tested on the output
// table: a change of outputs is a monitor change once, an unchanged
// description none.
TEST(WaylandOutputs, AddedRemovedMovedOrResizedOutputsAreAMonitorChange) {
  WaylandSaverOs os;
  auto add = [&](uint32_t id, int x, int width) {
    auto o = std::make_unique<WaylandSaverOs::Output>();
    o->info = {id, "HEADLESS-" + std::to_string(id), x, 0, width, 480, width, 480, 60000};
    o->done = true;
    os.Outputs().push_back(std::move(o));
  };
  add(31, 0, 640);
  os.FollowOutputs();
  ASSERT_TRUE(os.TakeMonitorChange());
  EXPECT_FALSE(os.TakeMonitorChange());  // once per change

  struct Step {
    const char* what;
    std::function<void()> act;
    bool change;
    size_t displays;
  };
  const std::vector<Step> steps = {
      {"the same description again", [&] { os.OnOutputChanged(os.Outputs()[0].get()); }, false, 1},
      {"an output added", [&] { add(32, 640, 640); }, true, 2},
      {"an output resized", [&] { os.Outputs()[1]->info.width = 800; }, true, 2},
      {"an output moved", [&] { os.Outputs()[1]->info.y = 480; }, true, 2},
      {"a global that is no output removed", [&] { os.OnRegistryRemove(99); }, false, 2},
      {"an output removed", [&] { os.OnRegistryRemove(31); }, true, 1},
      {"an output too small to draw on added", [&] { add(33, 2000, 1); }, false, 1},
      {"the last output removed", [&] { os.OnRegistryRemove(32); }, true, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    os.FollowOutputs();
    EXPECT_EQ(os.TakeMonitorChange(), step.change);
    EXPECT_EQ(os.Displays().size(), step.displays);
  }
}

TEST(WaylandChoice, WaylandOnlyWithoutAnXDisplayOrWhenAskedAndNeverForXscreensaversWindows) {
  struct Case {
    const char* display;
    const char* wayland;
    std::vector<std::string> args;
    bool chosen;
  };
  const std::vector<Case> cases = {
      {nullptr, "wayland-1", {"marevia", "/s"}, true},
      {":0", "wayland-1", {"marevia", "/s"}, false},  // Xwayland: X11 as before
      {":0", "wayland-1", {"marevia", "--wayland", "/s"}, true},
      {":0", nullptr, {"marevia", "/s"}, false},
      {nullptr, nullptr, {"marevia", "/s"}, false},  // X11's message: no display at all
      {"", "wayland-1", {"marevia", "/t"}, true},
      {":0", "wayland-1", {"marevia", "--background"}, true},
      {nullptr, "wayland-1", {"marevia", "-root"}, false},
      {nullptr, "wayland-1", {"marevia", "-window-id", "0x200001"}, false},
      {nullptr, "wayland-1", {"marevia", "-display", ":3", "/s"}, false},
  };
  for (const Case& c : cases) {
    if (c.display) setenv("DISPLAY", c.display, 1); else unsetenv("DISPLAY");
    if (c.wayland) setenv("WAYLAND_DISPLAY", c.wayland, 1); else unsetenv("WAYLAND_DISPLAY");
    HackOptions o = ParseHackOptions(c.args, nullptr);
    ASSERT_TRUE(o.error.empty()) << o.error;
    EXPECT_EQ(WaylandSaverOs::Chosen(o), c.chosen)
        << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-") << " "
        << c.args.back();
  }
}

TEST(WaylandChoice, BackgroundIsAFullScreenRunAndTakesNoWindow) {
  HackOptions o = ParseHackOptions({"marevia", "--background"}, nullptr);
  EXPECT_TRUE(o.background);
  EXPECT_EQ(o.run.mode, shell::SaverMode::Full);
  HackOptions w = ParseHackOptions({"marevia", "--background", "-window"}, nullptr);
  EXPECT_NE(w.error.find("--background"), std::string::npos);
}

}  // namespace
}  // namespace linuxos
