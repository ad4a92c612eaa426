// Where a window stands among the monitors, which view it draws, and the
// record instances on one display share for one moment.
#include "app/panorama.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>

#include "app/shared_scene.h"
#include "core/crt_rand.h"
#include "scene/camera.h"

namespace {

using scene::ViewKind;
// Checks two groups of functions with tables of cases. The first places a window among monitor
// rectangles, picks the view to draw from the resulting layout, and decides whether the window
// covers a monitor. The second follows the record that instances share: a fresh one is made,
// formatted as text, parsed back, joined, left and finally turned into seconds. Sample supplies
// the stored record for most of these, and liveness is passed in as a function, so no display or
// running process is needed.
const gfx::Rect kLeft{0, 0, 1280, 1024}, kRight{1280, 0, 2560, 1024};

TEST(Panorama, AWindowDrawsTheMonitorItCoversAndItsLayoutDecidesTheView) {
  struct Case {
    const char* layout;
    std::vector<gfx::Rect> monitors;
    gfx::Rect window;
    size_t units;
    ViewKind view, swapped;  // allScreensSame off, on
  };
  // Left and Right need exactly two units that touch side by side and have equal heights. A second
  // monitor starting at 1300 instead of 1280, or 768 high instead of 1024, gives Center. Repeated
  // rectangles count once and empty ones not at all, while a window that matches no monitor is a
  // single unit of its own.
  const Case cases[] = {
      {"left of a pair", {kLeft, kRight}, kLeft, 2, ViewKind::Left, ViewKind::Right},
      {"right of a pair", {kLeft, kRight}, kRight, 2, ViewKind::Right, ViewKind::Left},
      {"pair listed right first", {kRight, kLeft}, kLeft, 2, ViewKind::Left, ViewKind::Right},
      {"mirrored outputs", {kLeft, kRight, kLeft}, kRight, 2, ViewKind::Right, ViewKind::Left},
      {"one monitor", {kLeft}, kLeft, 1, ViewKind::Center, ViewKind::Center},
      {"the root over both", {kLeft, kRight}, {0, 0, 2560, 1024}, 1, ViewKind::Center,
       ViewKind::Center},
      {"a preview", {kLeft, kRight}, {10, 10, 330, 250}, 1, ViewKind::Center, ViewKind::Center},
      {"three", {kLeft, kRight, {2560, 0, 3840, 1024}}, kRight, 3, ViewKind::Center,
       ViewKind::Center},
      {"stacked", {kLeft, {0, 1024, 1280, 2048}}, kLeft, 2, ViewKind::Center, ViewKind::Center},
      {"unequal heights", {kLeft, {1280, 0, 2560, 768}}, kLeft, 2, ViewKind::Center,
       ViewKind::Center},
      {"a gap between", {kLeft, {1300, 0, 2580, 1024}}, kLeft, 2, ViewKind::Center,
       ViewKind::Center},
      {"an empty monitor", {kLeft, {1280, 0, 1280, 1024}}, kLeft, 1, ViewKind::Center,
       ViewKind::Center},
  };
  for (const Case& c : cases) {
    app::UnitLayout place = app::PlaceWindow(c.monitors, c.window);
    EXPECT_EQ(place.units.size(), c.units) << c.layout;
    EXPECT_EQ(app::ViewKindInLayout(place, false), c.view) << c.layout;
    // The flag exchanges Left and Right and leaves Center as it is.
    EXPECT_EQ(app::ViewKindInLayout(place, true), c.swapped) << c.layout;
  }
}

TEST(Panorama, TheTwoInstancesOfAPairDrawTheTwoHalves) {
  std::set<ViewKind> views;
  // Each window is placed on its own, as separate instances would do it, with the monitors listed
  // right first. If both chose the same half, the set would hold one view and the comparison would
  // fail.
  for (const gfx::Rect& w : {kLeft, kRight})
    views.insert(app::ViewKindInLayout(app::PlaceWindow({kRight, kLeft}, w), false));
  EXPECT_EQ(views, (std::set<ViewKind>{ViewKind::Left, ViewKind::Right}));
}

// Which of xscreensaver's windows is watched (it covers a monitor) and which
// is a preview (it does not): only a watched one may play the surf.
TEST(Panorama, AWindowIsWatchedWhenItCoversAMonitor) {
  const std::vector<gfx::Rect> two = {{0, 0, 1920, 1080}, {1920, 0, 3200, 1024}};
  struct Case {
    const char* what;
    gfx::Rect window;
    std::vector<gfx::Rect> monitors;
    bool watched;
  };
  // Covering means containing a whole monitor. The window from 960 to 2560 overlaps both monitors
  // but contains neither, and 1919 pixels of 1920 are not enough. The empty rectangle at 5,5 lies
  // inside its window, so it has to be ruled out for being empty.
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
    EXPECT_EQ(app::CoversAMonitor(c.window, c.monitors), c.watched) << c.what;
}

app::SharedScene Sample() {
  app::SharedScene s = app::FreshSharedScene("0f1e-2d3c", 123456789012345, 1766318400);
  // In decimal the first member is 4194305, the number that the malformed texts below look for and
  // replace.
  s.members = {0x400001, 0x600001};
  return s;
}

TEST(SharedScene, TheRecordSurvivesItsTextExactly) {
  const app::SharedScene s = Sample();
  app::SharedScene back;
  ASSERT_TRUE(app::ParseSharedScene(app::FormatSharedScene(s), &back));
  EXPECT_EQ(back.boot, s.boot);
  EXPECT_EQ(back.originNs, s.originNs);
  EXPECT_EQ(back.seed, s.seed);
  // Compared exactly, without a tolerance: the text has to carry the float's full value, or
  // instances that read it would sway differently from the one that wrote it.
  EXPECT_EQ(back.swayOffset, s.swayOffset);
  EXPECT_EQ(back.members, s.members);
}

TEST(SharedScene, TextThatIsNotExactlyTheRecordIsNoRecord) {
  const std::string good = app::FormatSharedScene(Sample());
  auto with = [&](const std::string& from, const std::string& to) {
    // Replaces the first occurrence. If the wanted text is missing, the check fails here, so a
    // change of format cannot quietly turn a bad case into an unmodified record.
    std::string t = good;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? good : t.replace(at, from.size(), to);
  };
  // Each entry breaks one rule: the version, an empty or split boot name, a number with stray
  // characters, a sign or a value out of range, a second sway value, a zero member, extra
  // separators, or a leading null byte. The twenty nines exceed the largest 64-bit signed value,
  // about 9.22e18.
  const std::string bad[] = {
      "",
      good.substr(0, good.size() - 1),                  // last line unfinished
      good + "x\n",                                     // more after the record
      with("marevia-shared-scene 1", "marevia-shared-scene 2"),
      with("boot 0f1e-2d3c", "boot "),
      with("boot 0f1e-2d3c", "boot a b"),
      with("origin 1", "origin x1"),
      with("origin 123456789012345", "origin 99999999999999999999"),
      with("origin 123456789012345", "origin -9223372036854775808"),
      with("origin 123456789012345", "origin -1"),
      with("seed ", "seed -"),
      with("sway ", "sway 7fc00000 "),                  // two values
      with("sway ", "sway g"),
      with("members 4194305", "members 0"),
      with("members 4194305", "members  4194305"),
      with("members 4194305", "members 4194305,"),
      std::string(1, '\0') + good,
  };
  for (const std::string& t : bad) {
    app::SharedScene s;
    EXPECT_FALSE(app::ParseSharedScene(t, &s)) << t;
  }
  // A sway offset outside what the camera draws (NaN, negative, beyond 200 s).
  for (uint32_t bits : {0x7FC00000u, 0xBF800000u, 0x43490000u}) {
    app::SharedScene s = Sample();
    // Copies the bit pattern unchanged, which is how a NaN can be given exactly. The three
    // patterns are NaN, -1.0 and 201.0, the last just past the limit of 200.
    std::memcpy(&s.swayOffset, &bits, sizeof bits);
    app::SharedScene back;
    EXPECT_FALSE(app::ParseSharedScene(app::FormatSharedScene(s), &back)) << std::hex << bits;
  }
}

TEST(SharedScene, TheFreshSwayOffsetIsTheGeneratorsFirstDrawForTheSeed) {
  for (uint32_t seed : {0u, 1u, 1766318400u, 0xFFFFFFFFu}) {
    // Seeding has to come before the reset and the draw, so that SwayOffset takes the first number
    // of this seed's sequence.
    core::CrtSrand(seed);
    scene::ResetSwayOffset();
    const float drawn = scene::SwayOffset();
    EXPECT_EQ(app::FreshSharedScene("b", 0, seed).swayOffset, drawn) << seed;
  }
  // The offset is shared state, so it is reset again to keep the last seed's value from reaching
  // other tests.
  scene::ResetSwayOffset();
}

TEST(SharedScene, JoiningKeepsALiveRecordAndReplacesAStaleOne) {
  const app::SharedScene fresh = app::FreshSharedScene("b", 5, 77);
  const std::string stored = app::FormatSharedScene(Sample());
  struct Case {
    const char* what;
    std::optional<std::string> stored;
    std::set<uint32_t> alive;
    bool keeps;                   // the stored clock, seed and sway
    std::vector<uint32_t> members;
  };
  // Dead members are dropped, the living keep their order and the new one, 7, goes to the end. One
  // living member is enough to keep the stored clock, seed and sway. Text that cannot be parsed
  // counts as no record, even if a window it might have named is alive.
  const Case cases[] = {
      {"none stored", std::nullopt, {}, false, {7}},
      {"both alive", stored, {0x400001, 0x600001}, true, {0x400001, 0x600001, 7}},
      {"one alive", stored, {0x600001}, true, {0x600001, 7}},
      {"all gone (a crash)", stored, {}, false, {7}},
      {"corrupt", std::string("junk"), {0x400001}, false, {7}},
  };
  for (const Case& c : cases) {
    app::SharedScene s = app::JoinSharedScene(
        c.stored, [&](uint32_t m) { return c.alive.count(m) > 0; }, fresh, 7);
    // The conditional yields a temporary, and binding it to this reference keeps it alive until
    // the end of the loop body.
    const app::SharedScene& want = c.keeps ? Sample() : fresh;
    EXPECT_EQ(s.originNs, want.originNs) << c.what;
    EXPECT_EQ(s.seed, want.seed) << c.what;
    EXPECT_EQ(s.swayOffset, want.swayOffset) << c.what;
    EXPECT_EQ(s.members, c.members) << c.what;
  }
}

TEST(SharedScene, AFullRecordStillListsWhoJoinsLast) {
  app::SharedScene full = Sample();
  full.members.clear();
  // Fills the record to its 64 places with the even numbers 2 to 128, so that the joining 7 is not
  // yet in it. Dropping the oldest, 2, leaves 4 at the front.
  for (uint32_t m = 1; m <= 64; ++m) full.members.push_back(m * 2);
  const std::optional<std::string> stored = app::FormatSharedScene(full);
  app::SharedScene s = app::JoinSharedScene(
      stored, [](uint32_t) { return true; }, app::FreshSharedScene("b", 5, 77), 7);
  ASSERT_EQ(s.members.size(), 64u);
  EXPECT_EQ(s.members.front(), 4u);  // the oldest made room
  EXPECT_EQ(s.members.back(), 7u);
  EXPECT_EQ(s.originNs, full.originNs);
}

TEST(SharedScene, TheLastLiveInstanceToLeaveClearsTheRecord) {
  const auto all = [](uint32_t) { return true; };
  std::optional<std::string> stored = app::FormatSharedScene(Sample());
  std::optional<app::SharedScene> after = app::LeaveSharedScene(stored, all, 0x400001);
  ASSERT_TRUE(after);
  // The one who leaves is removed and the clock stays, so the remaining instance goes on without a
  // jump.
  EXPECT_EQ(after->members, std::vector<uint32_t>{0x600001});
  EXPECT_EQ(after->originNs, Sample().originNs);
  EXPECT_FALSE(app::LeaveSharedScene(app::FormatSharedScene(*after), all, 0x600001));
  // The other one crashed: its entry does not keep the record.
  EXPECT_FALSE(app::LeaveSharedScene(
      stored, [](uint32_t m) { return m == 0x400001; }, 0x400001));
  // A record that cannot be read is cleared as well, whoever leaves.
  EXPECT_FALSE(app::LeaveSharedScene(std::string("junk"), all, 0x600001));
}

TEST(SharedScene, SecondsCountFromTheOriginOnlyOnItsOwnBoot) {
  app::SharedScene s = Sample();
  // Our own start is 2 s after the record's origin, and now is 0.5 s after that. A result of 2.5
  // therefore means that the shared origin was used, and 0.5 that our own start was.
  const int64_t own = s.originNs + 2'000'000'000, now = own + 500'000'000;
  EXPECT_DOUBLE_EQ(app::SharedSceneSeconds(s, s.boot, own, now), 2.5);
  EXPECT_DOUBLE_EQ(app::SharedSceneSeconds(s, "another", own, now), 0.5);
  // Any client can write the record: an origin in the future or before the
  // clock's start is not this boot's clock, and no number overflows.
  for (int64_t origin : {now + 1, int64_t(-1), std::numeric_limits<int64_t>::min(),
                         std::numeric_limits<int64_t>::max()}) {
    // The boot name still matches here, so the origin's value alone has to cause the fallback to
    // 0.5. Subtracting the smallest 64-bit value from now would overflow, so the range has to be
    // checked before the subtraction.
    s.originNs = origin;
    EXPECT_DOUBLE_EQ(app::SharedSceneSeconds(s, s.boot, own, now), 0.5) << origin;
  }
  // Nor does a start of our own that the clock never read.
  EXPECT_DOUBLE_EQ(app::SharedSceneSeconds(s, "another", std::numeric_limits<int64_t>::min(), now), 0);
  // A start of our own that lies after now counts as no time passed, so the result does not become
  // negative.
  EXPECT_DOUBLE_EQ(app::SharedSceneSeconds(s, "another", now + 1, now), 0);
}

}  // namespace
