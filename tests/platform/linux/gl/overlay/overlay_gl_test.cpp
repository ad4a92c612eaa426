// The status overlay on the OpenGL device: the text lands on exactly the
// pixels its font says, over a darkened box in the corner and nowhere else,
// and the scene drawn after it is the same to the last pixel as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/run_state.h"
#include "app/scene_units.h"
#include "app/status_overlay.h"
#include "core/clock.h"
#include "core/crt_rand.h"
#include "platform/common/png_writer.h"
#include "tests/platform/linux/gl/gl_test_context.h"
#include "tests/app/overlay/overlay_picture.h"

namespace {

// Handed to the run state as buildSeed, so each scene here is built from the same seed.
uint32_t SeedOne() { return 1; }

// Rows follow each other without padding, four bytes to a pixel: At(10, 2) in a picture 800 wide
// starts at byte (2 * 800 + 10) * 4 = 6440. At checks no bounds.
struct Picture {
  uint32_t width, height;
  std::vector<uint8_t> rgba;
  const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * width + size_t(x)) * 4]; }
};

// The scene of one unit at time t, drawn as often as asked, with or without the text.
class SceneOnGl {
 public:
  SceneOnGl(gl::GlDevice* device, uint32_t width, uint32_t height)
      : device_(device), width_(width), height_(height) {
    units_.OnUnitSelected(0);
    gfx::SurfaceDesc bb;
    bb.Width = width;
    bb.Height = height;
    // When the reset fails or leaves no current scene, frame_ stays unfilled and Draw must not be
    // called: it uses the scene without a check.
    ok_ = SUCCEEDED(units_.OnDeviceReset(device, bb, 5, 5, scene::ViewKind::Center)) &&
          units_.CurrentScene();
    if (ok_) {
      // The frame is made and the scene updated just once, so repeated calls of Draw show the same
      // moment and their pictures can be compared byte for byte.
      frame_ = units_.CurrentScene()->FrameAt(device, 10.0f);
      units_.CurrentScene()->UpdateScene(frame_);
    }
  }
  // Uses the device, which therefore has to outlive this object.
  ~SceneOnGl() { units_.OnDeviceLost(device_); }
  bool Ok() const { return ok_; }
  Picture Draw(app::StatusOverlay* overlay, const std::vector<const char*>& lines) {
    scene::Scene* s = units_.CurrentScene();
    if (s->BeginSceneFrame(frame_)) {
      s->DrawScene();
      // Drawn after the scene and before its frame ends, so the text lies on top. A call without
      // an overlay leaves drawn_ as it was.
      if (overlay) drawn_ = overlay->Draw(device_, width_, height_, lines.data(), int(lines.size()));
      s->EndSceneFrame(frame_);
    }
    return {width_, height_, device_->ReadBackBufferRGBA()};
  }
  HRESULT drawn_ = S_OK;

 private:
  gl::GlDevice* device_;
  scene::FrameContext frame_;
  uint32_t width_, height_;
  // Declared before run_, which hands out its address, and before units_, so it is destroyed after
  // both.
  core::VirtualClock clock_;
  // Its clock and seeds for the object's lifetime.
  app::RunStateScope run_{[this](app::RunState& s) {
    s.clock = &clock_;
    s.buildSeed = &SeedOne;
    s.randState = 1;
  }};
  app::SceneUnits units_;
  bool ok_ = false;
};

// The picture is kept for looking at; a failed write does not fail the test.
void Keep(const Picture& p, const char* name) {
  std::string error;
  png::WritePngFromRgba(name, p.width, p.height, p.rgba, &error);
}

struct Size {
  uint32_t width, height;
  int scale;
  const char* png;
};

TEST(OverlayOnGl, TextOnItsPixelsInTheCornerAndTheSceneAfterItUnchanged) {
  if (!gltest::ContextReady()) GTEST_SKIP() << "no OpenGL 3.3 context";
  const std::vector<const char*> lines = {"59.50 fps (800x600x32) (D16)",
                                          "HAL (hw vp): llvmpipe ~ gjpqy |{}[]@#$%&"};
  for (const Size& size : {Size{800, 600, 1, "overlay_800x600.png"},
                           Size{1280, 1440, 2, "overlay_1280x1440.png"}}) {
    SCOPED_TRACE(size.png);
    gl::GlDevice* device = gltest::MakeDevice(size.width, size.height);
    ASSERT_NE(device, nullptr);
    {
      // The inner block ends the scene and the overlay before the device is released below.
      SceneOnGl scene(device, size.width, size.height);
      ASSERT_TRUE(scene.Ok());
      app::StatusOverlay overlay;
      ASSERT_EQ(overlay.Create(device), S_OK);
      const Picture before = scene.Draw(nullptr, lines);
      const Picture with = scene.Draw(&overlay, lines);
      ASSERT_EQ(scene.drawn_, S_OK);
      // Drawn once the overlay has been used: render state it left changed would show up as a
      // difference from the first picture.
      const Picture after = scene.Draw(nullptr, lines);
      Keep(with, size.png);
      EXPECT_TRUE(after.rgba == before.rgba) << "the overlay changed the next frame";

      const std::vector<std::string> text(lines.begin(), lines.end());
      const overlaytest::PictureCheck check = overlaytest::CheckOverlayPicture(
          text, size.width, size.height, [&](int x, int y) { return before.At(x, y); },
          [&](int x, int y) { return with.At(x, y); });
      EXPECT_GT(check.boxWidth, 0);
      // The box may cover half the width at most: 400 pixels of 800, 640 of 1280.
      EXPECT_LE(check.boxWidth, int(size.width) / 2);
      EXPECT_EQ(check.outside, 0) << "pixels changed outside the corner box";
      EXPECT_EQ(check.wrong, 0) << "pixels in the box off their font or box colour";
      overlay.ReleaseDeviceObjects();
    }
    device->Release();
  }
}

}  // namespace
