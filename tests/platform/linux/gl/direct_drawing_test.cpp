// A device whose window has the back buffer's size and depth draws into the
// window's own framebuffer (bottom row first) instead of an offscreen target:
// the rows are mirrored in the vertex stage, the winding and the clear
// rectangles with them, and the read-back turns them round again. Both ways
// must give the same picture.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <string>

#include "app/moment.h"
#include "platform/linux/gl/gl_window.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

constexpr uint32_t kW = 400, kH = 300;

struct Drawn {
  std::vector<uint8_t> moment, cleared;
};

// One moment of the scene, then a frame of rectangles cleared to colours
// (the clear rectangles' rows must follow the mirrored framebuffer).
Drawn Draw(gl::GlDevice* device) {
  Drawn d;
  app::MomentOptions options;
  options.time = 7.5;
  options.seed = 2;
  options.brightness = 5;
  options.speed = 5;
  EXPECT_EQ(app::RenderMoment(*device, kW, kH, options), S_OK);
  d.moment = device->ReadBackBufferRGBA();
  device->Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, 0xFF000000, 1, 0);
  const gfx::Rect rects[] = {{10, 20, 60, 40}, {300, 250, 399, 300}, {0, 0, 5, 3}};
  device->Clear(3, rects, gfx::ClearFlags::TARGET, 0xFF20C040, 1, 0);
  const gfx::Rect top = {100, 0, 200, 10};
  device->Clear(1, &top, gfx::ClearFlags::TARGET, 0xFFF08010, 1, 0);
  d.cleared = device->ReadBackBufferRGBA();
  return d;
}

TEST(DirectDrawing, WindowFramebufferAndOffscreenTargetShowTheSamePicture) {
  if (!gltest::ContextReady()) GTEST_SKIP() << "no OpenGL 3.3 context";
  std::string error;
  std::unique_ptr<gl::GlWindow> window(
      gl::GlWindow::Create("test_gl_direct", int(kW), int(kH), false, &error, 16));
  ASSERT_TRUE(window) << error;
  // SDL takes the deepest buffer of at least 16 bits; the device's format follows it.
  const gfx::Format depth = window->DepthBits() == 16   ? gfx::Format::D16
                            : window->DepthBits() == 24 ? gfx::Format::D24X8
                                                        : gfx::Format::D32;
  const gfx::Format other = depth == gfx::Format::D16 ? gfx::Format::D24X8 : gfx::Format::D16;

  Drawn drawn[2];
  for (int direct = 0; direct < 2; ++direct) {
    gl::GlDevice* device = nullptr;
    ASSERT_EQ(gl::GlDevice::Create(kW, kH, depth, direct ? window.get() : nullptr,
                                   &device),
              S_OK);
    EXPECT_EQ(device->DrawsDirectly(), direct == 1);
    drawn[direct] = Draw(device);
    device->Release();
  }
  // Another depth format than the window's, or another size: offscreen.
  for (auto [w, h, format] : {std::tuple{kW, kH, other}, std::tuple{kW / 2, kH, depth}}) {
    gl::GlDevice* device = nullptr;
    ASSERT_EQ(gl::GlDevice::Create(w, h, format, window.get(), &device), S_OK);
    EXPECT_FALSE(device->DrawsDirectly()) << w << "x" << h;
    device->Release();
  }
  window.reset();
  gltest::MakeCurrent();

  ASSERT_EQ(drawn[0].moment.size(), size_t(kW) * kH * 4);
  ASSERT_EQ(drawn[1].moment.size(), drawn[0].moment.size());
  bool clipControl = false;
  {
    gl::GlDevice* probe = gltest::MakeDevice(8, 8);
    ASSERT_NE(probe, nullptr);
    clipControl = probe->HasClipControl();
    probe->Release();
  }
  size_t differing = 0;
  for (size_t p = 0; p < size_t(kW) * kH; ++p)
    for (int c = 0; c < 3; ++c)
      if (drawn[0].moment[p * 4 + c] != drawn[1].moment[p * 4 + c]) {
        ++differing;
        break;
      }
  // GL mirrors the rows itself with clip control: the same pixels. Mirrored
  // in the vertex stage instead, the edge rule falls the other way on the
  // few edges that pass exactly through pixel centres.
  if (clipControl)
    EXPECT_EQ(differing, 0u) << "pixels of the moment that differ";
  else
    EXPECT_LE(differing, size_t(kW) * kH / 5000) << "pixels of the moment that differ";
  EXPECT_TRUE(drawn[0].cleared == drawn[1].cleared);
  // The top rectangle is at the top: rows 0..9 of columns 100..199.
  gltest::Rgb top = gltest::PixelAt(drawn[1].cleared, kW, 150, 5);
  EXPECT_EQ(top.r, 0xF0);
  EXPECT_EQ(top.b, 0x10);
  EXPECT_EQ(gltest::PixelAt(drawn[1].cleared, kW, 150, kH - 5).r, 0);
}

}  // namespace
