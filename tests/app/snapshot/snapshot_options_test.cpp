// The snapshot tools' one option parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/snapshot_options.h"

namespace {

// Feeds argument lists to ParseSnapshotOptions and checks the parsed fields, their conversion by
// ToMomentOptions, and the start of the error text for refused lines. Parse puts a program name in
// front, as in a real argv, so the cases list only options. The accepted values sit on the edges
// of the ranges whose first refused values appear in the last test.
bool Parse(std::vector<const char*> args, app::SnapshotOptions* o, std::string* error) {
  // The list was passed by value, so the insertion leaves the caller's case unchanged.
  args.insert(args.begin(), "marevia-snapshot");
  return app::ParseSnapshotOptions(int(args.size()), args.data(), o, error);
}

TEST(SnapshotOptions, ReadsEveryOptionAndStartsFromTheDefaults) {
  app::SnapshotOptions o;
  std::string error;
  ASSERT_TRUE(Parse({"--time", "12.5", "--size", "640x480", "--seed", "4294967295", "--view",
                     "left", "--brightness", "9", "--speed", "1", "--out", "a.png"},
                    &o, &error))
      << error;
  EXPECT_DOUBLE_EQ(o.time, 12.5);
  EXPECT_EQ(o.width, 640u);
  EXPECT_EQ(o.height, 480u);
  // The largest 32-bit value; one more, 4294967296, is among the refused seeds.
  EXPECT_EQ(o.seed, 4294967295u);
  EXPECT_EQ(o.viewKind, 1);
  EXPECT_EQ(o.brightness, 9);
  EXPECT_EQ(o.speed, 1);
  EXPECT_EQ(o.out, "a.png");

  // Parses into the same object on purpose: view 1, seed 4294967295, brightness 9 and speed 1 from
  // the first line must all give way to the defaults. The time of 86400 and the width of 8192 are
  // the largest accepted, as 86400.01 and 8193 are refused below.
  ASSERT_TRUE(Parse({"--time", "86400", "--size", "8192x1", "--out", "b.png"}, &o, &error));
  EXPECT_EQ(o.viewKind, 2);
  EXPECT_EQ(o.seed, 1u);
  EXPECT_EQ(o.brightness, 3);
  EXPECT_EQ(o.speed, 5);
  const app::MomentOptions m = app::ToMomentOptions(o);
  EXPECT_EQ(m.time, 86400);
  EXPECT_EQ(m.view, scene::ViewKind::Center);
  EXPECT_FALSE(m.sway);  // drawn from the generator, as a lone saver does
  EXPECT_FALSE(m.waterFromMoment);
}

TEST(SnapshotOptions, TakesTheSharedRecordsSwayAndTheMomentsWater) {
  // The record writes the sway offset as the float's bits in hex; seconds do
  // as well. Both reach the moment, as does the water of the moment.
  struct Case {
    const char* sway;
    float expected;
  };
  // 0x42a1b3c4 has exponent 133, so a scale of 2 to the 6th, and a fraction of about 0.2633, which
  // gives 64 times 1.2633, or about 80.851. The plain 200 is the inclusive upper end; 200.5 is
  // refused below.
  for (const Case& c : {Case{"0x42a1b3c4", 80.85110473632812f}, Case{"0x0", 0.0f},
                        Case{"77.5", 77.5f}, Case{"200", 200.0f}}) {
    app::SnapshotOptions o;
    std::string error;
    ASSERT_TRUE(Parse({"--time", "3.84", "--size", "8x8", "--out", "a", "--sway", c.sway,
                       "--water", "moment"},
                      &o, &error))
        << c.sway << ": " << error;
    const app::MomentOptions m = app::ToMomentOptions(o);
    // Tests that an offset is present, not that it is nonzero: 0x0 must arrive as a given offset
    // of 0 and not as one left to be drawn.
    ASSERT_TRUE(m.sway) << c.sway;
    EXPECT_EQ(*m.sway, c.expected) << c.sway;
    EXPECT_TRUE(m.waterFromMoment);
  }
  app::SnapshotOptions o;
  std::string error;
  // Names the default outright, so the word must be accepted and leave the flag false.
  ASSERT_TRUE(Parse({"--time", "1", "--size", "8x8", "--out", "a", "--water", "frames"}, &o, &error));
  EXPECT_FALSE(o.waterFromMoment);
}

TEST(SnapshotOptions, RefusesBadCommandLinesWithTheReason) {
  struct Case {
    std::vector<const char*> args;
    // Only the beginning of the expected error, so the wording after "wants" can change without
    // touching the table.
    const char* message;
  };
  // Several rows catch what the C number parsers let through: strtoul skips a leading space and
  // wraps a minus sign, so -4294967295 would become 1 in 32 bits, and strtod accepts nan, inf and
  // 1e999, which overflows to infinity. Among the sway bits, 0x7fc00000 is a NaN, 0xbf800000 is
  // -1, and 0x123456789 needs more than 32 bits. A lone --time or an unknown option is reported as
  // such, ahead of the complaint about required options.
  const Case cases[] = {
      {{}, "--time, --size and --out are required"},
      {{"--size", "8x8", "--out", "b.png"}, "--time, --size and --out are required"},
      {{"--time", "1", "--size", "8x8"}, "--time, --size and --out are required"},
      {{"--time"}, "missing value after --time"},
      {{"--time", "1", "--size", "8x8", "--out"}, "missing value after --out"},
      {{"--help"}, "unknown option --help"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--fast", "1"}, "unknown option --fast"},
      {{"-time", "1"}, "unknown option -time"},
      {{"--time", "-1", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "nan", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "inf", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "1e999", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "86400.01", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "1s", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "", "--size", "8x8", "--out", "a"}, "--time wants"},
      {{"--time", "1", "--size", "100000x100000", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "8193x8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "0x8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "8x", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "8by8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "-4294967295x8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", " 8x8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "8x8x8", "--out", "a"}, "--size wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--seed", "-1"}, "--seed wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--seed", " -1"}, "--seed wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--seed", "4294967296"}, "--seed wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--view", "up"}, "--view wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--brightness", "10"}, "--brightness wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--brightness", "+3"}, "--brightness wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--speed", "0"}, "--speed wants"},
      {{"--time", "1", "--size", "8x8", "--out", ""}, "--out wants a file name"},
      // A sway offset the camera never draws (NaN, negative, past 200 s) or
      // not a number; the water as neither of its two.
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "0x7fc00000"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "0xbf800000"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "200.5"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "0x"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "0x123456789"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "0x4g"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "nan"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--sway", "3s"}, "--sway wants"},
      {{"--time", "1", "--size", "8x8", "--out", "a", "--water", "steady"}, "--water wants"},
  };
  for (const Case& c : cases) {
    app::SnapshotOptions o;
    // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(Parse(c.args, &o, &error)) << c.message;
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // error begins with the message.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "got: " << error;
  }
}

}  // namespace
