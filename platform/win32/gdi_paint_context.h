// The PaintContext seam on a GDI device context: the fills, frame, text and
// clipping PaintWindow uses, with the context's default font and colours.
#pragma once
#include "os/saver_os.h"
#include "platform/win32/win32_api.h"

namespace win32 {

class GdiPaintContext : public os::PaintContext {
 public:
  explicit GdiPaintContext(HDC dc) : dc_(dc) {}
  HDC Dc() const { return dc_; }

  void FillWindowColour(const os::Rect& rect) override;
  void FillBlack(const os::Rect& rect) override;
  void FrameBlack(const os::Rect& rect) override;
  int DrawText(const char* text, os::Rect* rect, bool calculate) override;
  void ExcludeClipRect(const os::Rect& rect) override;

 protected:
  HDC dc_;
};

}  // namespace win32
