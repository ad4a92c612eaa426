// A moment of the scene rendered on the OpenGL device against a checked-in
// reference picture. The tolerance admits rasteriser differences between Mesa
// versions, not a changed scene: a moved object or a wrong pass state fails.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "app/moment.h"
#include "assets/picture_prefetch.h"
#include "platform/common/png_writer.h"
#include "scene/scene.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

const std::string kReference =
    std::string(MAREVIA_SOURCE_DIR) + "/tests/platform/linux/gl/reference/moment_t10_800x600.png";

TEST(Snapshot, MomentAtTenSecondsMatchesTheReference) {
  if (!gltest::ContextReady()) GTEST_SKIP() << "no OpenGL 3.3 context";
  gl::GlDevice* device = gltest::MakeDevice(800, 600);
  ASSERT_NE(device, nullptr);
  app::MomentOptions options;
  options.time = 10;
  options.seed = 1;
  options.brightness = 5;
  options.speed = 5;
  ASSERT_EQ(app::RenderMoment(*device, 800, 600, options), S_OK);
  std::vector<uint8_t> got = device->ReadBackBufferRGBA();
  device->Release();
  ASSERT_EQ(got.size(), 800u * 600u * 4u);

  std::string error;
  if (std::getenv("MAREVIA_UPDATE_REFERENCE")) {
    ASSERT_TRUE(png::WritePngFromRgba(kReference, 800, 600, got, &error)) << error;
  }
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> want;
  ASSERT_TRUE(png::ReadPngRgba(kReference, &w, &h, &want, &error)) << error;
  ASSERT_EQ(w, 800u);
  ASSERT_EQ(h, 600u);

  uint64_t sum = 0, far = 0;
  for (size_t p = 0; p < size_t(w) * h; ++p) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      int d = std::abs(int(got[p * 4 + c]) - int(want[p * 4 + c]));
      sum += d;
      worst = std::max(worst, d);
    }
    if (worst > 24) ++far;
  }
  double mean = double(sum) / (double(w) * h * 3);
  double farShare = double(far) / (double(w) * h);
  EXPECT_LT(mean, 1.5) << "mean channel difference";
  EXPECT_LT(farShare, 0.01) << "share of pixels off by more than 24";
  if (mean >= 1.5 || farShare >= 0.01) {
    png::WritePngFromRgba("snapshot_t10_got.png", 800, 600, got, &error);
    ADD_FAILURE() << "wrote snapshot_t10_got.png for comparison";
  }
}

// The steady frame's measurement draws the moment twice: the scene's state
// put back, the second draw is the same moment to the byte, the water's
// ripples included.
TEST(Snapshot, ADiscardedFirstDrawLeavesTheSameMoment) {
  if (!gltest::ContextReady()) GTEST_SKIP() << "no OpenGL 3.3 context";
  app::MomentOptions options;
  options.time = 4.37;
  options.seed = 11;
  std::vector<uint8_t> pictures[2];
  for (int discard = 0; discard < 2; ++discard) {
    options.discardFirstDraw = discard != 0;
    gl::GlDevice* device = gltest::MakeDevice(240, 160);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(app::RenderMoment(*device, 240, 160, options), S_OK);
    pictures[discard] = device->ReadBackBufferRGBA();
    device->Release();
  }
  ASSERT_EQ(pictures[0].size(), 240u * 160u * 4u);
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

// The scene's pictures decoded ahead on worker threads build the same scene:
// the picture is the same to the byte as the one built on this thread alone.
TEST(Snapshot, PicturesDecodedAheadDrawTheSameMoment) {
  if (!gltest::ContextReady()) GTEST_SKIP() << "no OpenGL 3.3 context";
  app::MomentOptions options;
  options.time = 2.5;
  options.seed = 3;
  options.brightness = 5;
  options.speed = 5;
  std::vector<uint8_t> pictures[2];
  for (int ahead = 0; ahead < 2; ++ahead) {
    std::unique_ptr<assets::PicturePrefetch> prefetch;
    if (ahead) {
      prefetch = std::make_unique<assets::PicturePrefetch>(scene::ScenePictureJobs(), 3);
      assets::SetCurrentPicturePrefetch(prefetch.get());
    }
    gl::GlDevice* device = gltest::MakeDevice(320, 240);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(app::RenderMoment(*device, 320, 240, options), S_OK);
    pictures[ahead] = device->ReadBackBufferRGBA();
    device->Release();
    assets::SetCurrentPicturePrefetch(nullptr);
  }
  ASSERT_EQ(pictures[0].size(), 320u * 240u * 4u);
  EXPECT_TRUE(pictures[0] == pictures[1]);
}

}  // namespace
