// The status overlay on a real Direct3D 8 device: the same pixels as on the
// OpenGL device (white text on its font's pixels, the darkened box in the
// corner, nothing else touched) and the next frame unchanged. The picture
// with the text is left as overlay_d3d8_800x600.png.
#include <gtest/gtest.h>

#include <string>

#include "app/scene_units.h"
#include "app/status_overlay.h"
#include "platform/win32/image_readback.h"
#include "platform/win32/snapshot.h"
#include "tests/app/overlay/overlay_picture.h"

namespace {

// Draws one scene at one moment without the overlay, with it and without it again, then compares
// the pixels read back. TakeSnapshot provides the device and runs SceneWithText, which can return
// only an HRESULT and so leaves its findings in g_outcome for the test to read afterwards. These
// lines go both to the overlay and to the checker, so the two must agree on the text.
const char* const kLines[] = {"59.50 fps (800x600x32) (D16)",
                              "HAL (hw vp): Wine ~ gjpqy |{}[]@#$%&"};

// drawn turns true only after all three pictures were read, so a run that stopped early cannot
// pass as a finished one.
struct Outcome {
  bool drawn = false;
  bool nextFrameSame = false;
  overlaytest::PictureCheck check;
} g_outcome;

// A constant seed makes the scene build the same way on each run; it is installed before the units
// exist.
uint32_t SeedOne() { return 1; }

// Rows are packed at 3 bytes a pixel: in an 800-wide image, (10, 2) starts at byte (2 * 800 + 10)
// * 3 = 4830. The pointer is valid only while the image lives.
const uint8_t* RgbOf(const win32::RgbImage& image, int x, int y) {
  return &image.rgb[(size_t(y) * image.width + size_t(x)) * 3];
}

HRESULT SceneWithText(gfx::Device& device, const app::SnapshotOptions& o) {
  scene::SetBuildSeedSource(&SeedOne);
  HRESULT result = S_OK;
  {
    app::SceneUnits units;
    units.OnUnitSelected(0);
    gfx::SurfaceDesc bb;
    bb.Width = o.width;
    bb.Height = o.height;
    if (FAILED(units.OnDeviceReset(&device, bb, 5, 5, scene::ViewKind::Center)) ||
        !units.CurrentScene())
      return E_FAIL;
    scene::Scene* s = units.CurrentScene();
    // One frame context and a single UpdateScene serve all the draws, so only the overlay can make
    // them differ.
    const scene::FrameContext frame = s->FrameAt(&device, 10.0f);
    s->UpdateScene(frame);
    app::StatusOverlay overlay;
    if (FAILED(overlay.Create(&device))) return E_FAIL;
    auto draw = [&](bool withText, win32::RgbImage* image) {
      HRESULT hr = S_OK;
      if (s->BeginSceneFrame(frame)) {
        s->DrawScene();
        if (withText) hr = overlay.Draw(&device, o.width, o.height, kLines, 2);
        s->EndSceneFrame(frame);
      }
      // Read once the frame has ended, and skipped when the overlay failed or no image is wanted.
      if (image && SUCCEEDED(hr)) hr = win32::ReadBackBuffer(device, image);
      return hr;
    };
    win32::RgbImage before, with, after;
    // The order matters: after follows with, so device state left behind by the overlay would show
    // in it.
    if (FAILED(result = draw(false, &before)) || FAILED(result = draw(true, &with)) ||
        FAILED(result = draw(false, &after)))
      return result;
    g_outcome.drawn = true;
    g_outcome.nextFrameSame = after.rgb == before.rgb;
    g_outcome.check = overlaytest::CheckOverlayPicture(
        {kLines[0], kLines[1]}, o.width, o.height,
        [&](int x, int y) { return RgbOf(before, x, y); },
        [&](int x, int y) { return RgbOf(with, x, y); });
    result = draw(true, nullptr);  // the picture written
    overlay.ReleaseDeviceObjects();
    units.OnDeviceLost(&device);
  }
  scene::SetBuildSeedSource(nullptr);
  return result;
}

TEST(OverlayOnDirect3D8, TextOnItsPixelsInTheCornerAndTheSceneAfterItUnchanged) {
  app::SnapshotOptions options;
  options.width = 800;
  options.height = 600;
  options.out = "overlay_d3d8_800x600.png";
  ASSERT_EQ(win32::TakeSnapshot(options, &SceneWithText), 0);
  ASSERT_TRUE(g_outcome.drawn);
  EXPECT_TRUE(g_outcome.nextFrameSame) << "the overlay changed the next frame";
  // A width above 0 keeps the zero counts below from passing with no box at all; 400 is half the
  // picture.
  EXPECT_GT(g_outcome.check.boxWidth, 0);
  EXPECT_LE(g_outcome.check.boxWidth, 400);
  EXPECT_EQ(g_outcome.check.outside, 0) << "pixels changed outside the corner box";
  EXPECT_EQ(g_outcome.check.wrong, 0) << "pixels in the box off their font or box colour";
}

}  // namespace
