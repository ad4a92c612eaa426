/*
 * Draws into an off-screen Cairo group laid over a target surface and copies the result to the
 * target when the context is destroyed. Both constructors hand a surface to Init, which opens the
 * group and seeds it with the target's present pixels. Fills and text then go through Clip, which
 * leaves out the rectangles collected so far. If no surface was set up, cr_ stays null and the
 * drawing calls return without effect.
 */
#include "platform/linux/gtk/cairo_paint.h"

#include <X11/Xlib.h>
#include <cairo-xlib.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace linuxos {

namespace {
// COLOR_WINDOW of the standard scheme.
constexpr double kWindowColour[3] = {1.0, 1.0, 1.0};
constexpr char kFont[] = "Sans 10";
}  // namespace

CairoPaintContext::CairoPaintContext(_XDisplay* display, unsigned long window, void* visual,
                                     int width, int height, bool gone)
    : width_(width), height_(height) {
  // Leaves cr_ null, the state that the drawing calls and the destructor test for.
  if (gone || !display || !window) return;
  Init(cairo_xlib_surface_create(display, Drawable(window), static_cast<Visual*>(visual), width, height));
}

CairoPaintContext::CairoPaintContext(cairo_surface_t* surface, int width, int height)
    : width_(width), height_(height) {
  // Init takes over one reference and the destructor drops it, so the caller's own reference stays
  // untouched.
  Init(cairo_surface_reference(surface));
}

void CairoPaintContext::Init(cairo_surface_t* surface) {
  target_ = surface;
  cr_ = cairo_create(target_);
  // Everything lands in one group and reaches the window at EndPaint: no flicker.
  cairo_push_group(cr_);
  // The window's pixels stay as they were where nothing is painted.
  cairo_set_source_surface(cr_, target_, 0, 0);
  // Drawing now goes to the group, so this copies the target's pixels into it rather than painting
  // the target onto itself.
  cairo_paint(cr_);
}

CairoPaintContext::~CairoPaintContext() {
  if (!cr_) return;
  // The finished group becomes the source, and the paint that follows puts it on the target in one
  // step.
  cairo_pop_group_to_source(cr_);
  cairo_paint(cr_);
  cairo_destroy(cr_);
  cairo_surface_flush(target_);
  cairo_surface_destroy(target_);
}

// Call it between cairo_save and cairo_restore, because it replaces the current clip. Under the
// even-odd rule a point in the window counts once and is kept; a point that also lies in one
// excluded rectangle counts twice and is cut out.
void CairoPaintContext::Clip() {
  cairo_reset_clip(cr_);
  if (excluded_.empty()) return;
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_rectangle(cr_, 0, 0, width_, height_);
  for (const os::Rect& r : excluded_)
    cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_clip(cr_);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void CairoPaintContext::Fill(const os::Rect& rect, double r, double g, double b) {
  if (!cr_ || rect.right <= rect.left || rect.bottom <= rect.top) return;
  cairo_save(cr_);
  Clip();
  cairo_set_source_rgb(cr_, r, g, b);
  cairo_rectangle(cr_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

void CairoPaintContext::FillWindowColour(const os::Rect& rect) {
  Fill(rect, kWindowColour[0], kWindowColour[1], kWindowColour[2]);
}

void CairoPaintContext::FillBlack(const os::Rect& rect) { Fill(rect, 0, 0, 0); }

void CairoPaintContext::FrameBlack(const os::Rect& rect) {
  // FrameRect: a one-pixel border inside the rectangle.
  if (rect.right - rect.left < 1 || rect.bottom - rect.top < 1) return;
  // For {0, 0, 10, 10} the strips are rows 0 and 9 and columns 0 and 9, since right and bottom are
  // exclusive. The corners are painted twice, which opaque black does not show.
  Fill({rect.left, rect.top, rect.right, rect.top + 1}, 0, 0, 0);
  Fill({rect.left, rect.bottom - 1, rect.right, rect.bottom}, 0, 0, 0);
  Fill({rect.left, rect.top, rect.left + 1, rect.bottom}, 0, 0, 0);
  Fill({rect.right - 1, rect.top, rect.right, rect.bottom}, 0, 0, 0);
}

PangoLayout* CairoPaintContext::Layout(const char* text, int width) {
  PangoLayout* layout = pango_cairo_create_layout(cr_);
  PangoFontDescription* font = pango_font_description_from_string(kFont);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // Pango reads a width of -1 as no wrapping, so an empty or inverted rectangle is raised to one
  // pixel.
  pango_layout_set_width(layout, std::max(1, width) * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text ? text : "", -1);
  return layout;
}

// Returns the text height in pixels. With calculate set it draws nothing and moves just
// rect->bottom, so a caller can size a box first and draw into it afterwards.
int CairoPaintContext::DrawText(const char* text, os::Rect* rect, bool calculate) {
  if (!cr_ || !rect) return 0;
  // No text draws nothing: the fonts need not load for the saver's empty box.
  if (!text || !*text) {
    if (calculate) rect->bottom = rect->top;
    return 0;
  }
  PangoLayout* layout = Layout(text, rect->right - rect->left);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  if (calculate) {
    rect->bottom = rect->top + h;
  } else {
    cairo_save(cr_);
    Clip();
    // This second clip intersects the one from Clip, so text stays inside the rectangle and
    // outside the excluded ones.
    cairo_rectangle(cr_, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    cairo_clip(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_move_to(cr_, rect->left, rect->top);
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
  }
  g_object_unref(layout);
  return h;
}

// Affects later drawing only; what is already in the group stays.
void CairoPaintContext::ExcludeClipRect(const os::Rect& rect) { excluded_.push_back(rect); }

}  // namespace linuxos
