/*
 * Paints with stock and system brushes, which must not be deleted, on a device context it borrows
 * and never releases.
 */
#include "platform/win32/gdi_paint_context.h"

namespace win32 {

namespace {

// Reinterprets without copying, so os::Rect must keep RECT's four 32-bit fields in the same order.
const RECT* Native(const os::Rect& r) { return reinterpret_cast<const RECT*>(&r); }
HBRUSH BlackBrush() { return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)); }

}  // namespace

void GdiPaintContext::FillWindowColour(const os::Rect& rect) {
  // A system colour index plus one stands for its brush.
  FillRect(dc_, Native(rect), reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1)));
}

void GdiPaintContext::FillBlack(const os::Rect& rect) { FillRect(dc_, Native(rect), BlackBrush()); }

void GdiPaintContext::FrameBlack(const os::Rect& rect) {
  FrameRect(dc_, Native(rect), BlackBrush());
}

int GdiPaintContext::DrawText(const char* text, os::Rect* rect, bool calculate) {
  UINT format = DT_WORDBREAK | DT_CENTER;
  // With this flag DrawTextA draws nothing and resizes rect to fit the text, so measure first,
  // then draw.
  if (calculate) format |= DT_CALCRECT;
  return DrawTextA(dc_, text, -1, reinterpret_cast<RECT*>(rect), format);
}

void GdiPaintContext::ExcludeClipRect(const os::Rect& rect) {
  ::ExcludeClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

}  // namespace win32
