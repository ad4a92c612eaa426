// The error box's painting on Cairo and Pango, read back from an image.
#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "platform/linux/gtk/cairo_paint.h"

namespace {

struct Image {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 400, 300);
  ~Image() { cairo_surface_destroy(s); }
  uint32_t At(int x, int y) {
    cairo_surface_flush(s);
    auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<uint32_t*>(row)[x] & 0xFFFFFF;
  }
  // Dark pixels in a rectangle: where text was drawn.
  int Dark(int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (At(x, y) & 0xFF) < 0x80;
    return n;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

TEST(ErrorBoxPaint, BoxFrameCentredTextAndBlackAround) {
  Image img;
  {
    linuxos::CairoPaintContext dc(img.s, 400, 300);
    os::Rect box{50, 75, 350, 225};
    dc.FillWindowColour(box);
    dc.FrameBlack(box);
    os::Rect measure = box;
    const char* text = "Impossibile creare device Direct3D.";
    int h = dc.DrawText(text, &measure, true);
    EXPECT_GT(h, 5);
    EXPECT_LT(h, 40);  // one line
    EXPECT_EQ(measure.bottom, box.top + h);
    os::Rect at = box;
    at.top = (box.top + box.bottom - h) / 2;
    dc.DrawText(text, &at, false);
    dc.ExcludeClipRect(box);
    dc.FillBlack({0, 0, 400, 300});
  }
  EXPECT_EQ(img.At(50, 75), kBlack);    // frame
  EXPECT_EQ(img.At(349, 224), kBlack);  // frame, last pixel inside the box
  EXPECT_EQ(img.At(52, 77), kWhite);    // window colour inside
  EXPECT_EQ(img.At(10, 10), kBlack);    // around the box
  EXPECT_EQ(img.At(360, 150), kBlack);
  // Text in the middle band, none near the box's top and bottom.
  EXPECT_GT(img.Dark(60, 140, 340, 160), 50);
  EXPECT_EQ(img.Dark(60, 80, 340, 120), 0);
  EXPECT_EQ(img.Dark(60, 180, 340, 220), 0);
  // Centred: about as much ink left of the middle as right of it.
  int left = img.Dark(51, 130, 200, 170), right = img.Dark(200, 130, 349, 170);
  EXPECT_NEAR(double(left) / double(left + right), 0.5, 0.15);
}

TEST(ErrorBoxPaint, LongTextWrapsWithinTheWidth) {
  Image img;
  linuxos::CairoPaintContext dc(img.s, 400, 300);
  std::string one = "Non abbastanza memoria.";
  std::string many = "Questo screen saver richiede funzionalita che non sono disponibili sul tuo "
                     "hardware con le correnti impostazioni di visualizzazione desktop.";
  os::Rect a{0, 0, 300, 150}, b{0, 0, 300, 150}, c{0, 0, 40, 150};
  int h1 = dc.DrawText(one.c_str(), &a, true);
  int h3 = dc.DrawText(many.c_str(), &b, true);
  EXPECT_GE(h3, 3 * h1 - 2);
  // A word wider than the box breaks instead of spilling over.
  int hw = dc.DrawText("Supercalifragilistichespiralidoso", &c, true);
  EXPECT_GT(hw, h1);
  // No text takes no room and draws nothing.
  for (const char* none : {"", static_cast<const char*>(nullptr)}) {
    os::Rect r{10, 20, 300, 150};
    EXPECT_EQ(dc.DrawText(none, &r, true), 0);
    EXPECT_EQ(r.bottom, 20);
    r = {10, 20, 300, 150};
    EXPECT_EQ(dc.DrawText(none, &r, false), 0);
  }
}

}  // namespace
