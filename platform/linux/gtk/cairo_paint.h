// The paint context of the saver windows on Cairo and Pango: the calls the
// error box makes (window-colour fill, black fill and frame, word-wrapped
// centred text, excluded rectangles), drawn into an X window. Pairs with
// linux_saver_os.h (BeginPaint / EndPaint).
#pragma once
#include <vector>

#include "os/saver_os.h"

struct _XDisplay;

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace linuxos {

class CairoPaintContext : public os::PaintContext {
 public:
  // A gone window gives a context that draws nothing.
  CairoPaintContext(_XDisplay* display, unsigned long window, void* visual, int width,
                    int height, bool gone);
  // Draws into any Cairo surface (tests paint into an image).
  CairoPaintContext(cairo_surface_t* surface, int width, int height);
  ~CairoPaintContext() override;

  void FillWindowColour(const os::Rect& rect) override;
  void FillBlack(const os::Rect& rect) override;
  void FrameBlack(const os::Rect& rect) override;
  int DrawText(const char* text, os::Rect* rect, bool calculate) override;
  void ExcludeClipRect(const os::Rect& rect) override;

 private:
  void Init(cairo_surface_t* surface);
  void Clip();
  void Fill(const os::Rect& rect, double r, double g, double b);
  PangoLayout* Layout(const char* text, int width);

  cairo_surface_t* target_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0, height_ = 0;
  std::vector<os::Rect> excluded_;
};

}  // namespace linuxos
