// LinuxSaverOs: the os::SaverOs seam on X11 (windows, events, focus, cursor,
// timers), SDL2 (the displays and their modes), Cairo and Pango (painting
// the error box), GTK 3 (message boxes) and GLX (Direct3DCreate8 gives a
// GlGraphics on a GlxContextSystem, glx_context_system.h). X events become the Win32 messages the saver's
// window procedure expects. Windows: Full = one override-redirect window
// over each display, Test = a 600 x 400 captioned window, Preview = a child
// of a foreign window, or that window itself when drawing straight into it
// (xscreensaver's windows).
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/saver_os.h"
#include "platform/linux/x11/desktop_layout.h"
#include "platform/linux/x11/linux_saver_base.h"
#include "platform/linux/xscreensaver/xscreensaver_options.h"

struct _XDisplay;
union _XEvent;
typedef struct __GLXFBConfigRec* GLXFBConfig;

namespace linuxos {

// Win32 virtual-key code of an X keysym (0 when it has none) and whether
// Windows reports it as WM_SYSKEYDOWN (Alt, F10, anything with Alt held).
uint32_t VirtualKeyOfKeysym(unsigned long keysym);
bool IsSystemKey(unsigned long keysym, bool altHeld);
// MAKELPARAM of client coordinates, each a signed 16-bit half.
intptr_t PointLParam(int x, int y);

class GlxContextSystem;

class LinuxSaverOs : public LinuxSaverBase {
 public:
  LinuxSaverOs();
  // Opens the display (null: $DISPLAY); false with the reason when there is none.
  bool Open(const char* displayName, std::string* error);
  ~LinuxSaverOs() override;

  // Preview windows of xscreensaver: draw into the given window itself when
  // its visual allows OpenGL, else into a child covering it.
  void SetDrawIntoParent(bool direct) { drawIntoParent_ = direct; }
  // -geometry: the test window's size and place instead of the shell's.
  void SetTestWindowGeometry(const WindowGeometry& geometry) { testGeometry_ = geometry; }
  // Whether the window exists on the display (for -window-id and /p).
  bool WindowExists(unsigned long window);
  unsigned long RootWindowOfDefaultScreen();

  // What GlGraphics draws with.
  struct DrawTarget {
    unsigned long drawable = 0;
    int screen = 0;
    GLXFBConfig config = nullptr;
    int width = 0, height = 0;
    bool alive = false;
  };
  _XDisplay* XDisplay() const { return display_; }
  bool Target(gfx::WindowHandle window, DrawTarget* out) const;
  // Whether a foreign window drawn into has been destroyed, asked of the
  // server (a round trip); the event stays queued for the message loop.
  bool ForeignWindowGone(gfx::WindowHandle window);
  // A double-buffered RGBA window configuration of the screen; null without GLX.
  GLXFBConfig ConfigForScreen(int screen);
  // X errors since the last call (errors are recorded, never fatal).
  static int TakeXErrors();

  // os::SaverOs (the rest is LinuxSaverBase's)
  gfx::MonitorHandle MonitorFromWindow(gfx::WindowHandle window, uint32_t flags) override;
  gfx::WindowHandle CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                      gfx::WindowHandle parent, const char* title) override;
  bool GetClientRect(gfx::WindowHandle window, os::Rect* out) override;
  void ScreenToClient(gfx::WindowHandle window, int32_t* x, int32_t* y) override;
  void SetWindowPosTopmost(gfx::WindowHandle window, const os::Rect& screenRect) override;
  void ShowWindowRestoreMaximize(gfx::WindowHandle window) override;
  void HideCursor() override;
  intptr_t DefaultHandling(gfx::WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
  os::PaintContext* BeginPaint(gfx::WindowHandle window) override;
  void EndPaint(gfx::WindowHandle window, os::PaintContext* context) override;
  gfx::Graphics* Direct3DCreate8(uint32_t sdkVersion) override;

 protected:
  WindowFlags* Flags(gfx::WindowHandle window) override { return Find(window); }
  gfx::WindowHandle NextWindow(gfx::WindowHandle after) override;
  void ReadPendingEvents() override;
  void WaitForEvents(int64_t timeoutMs) override;
  void Flush() override;

 private:
  struct SaverWindow : WindowFlags {
    os::WindowKind kind = os::WindowKind::Test;
    unsigned long parent = 0;  // the foreign window a preview covers
    bool owned = true;         // false: a foreign window drawn into directly
    bool focusPending = false; // take the input focus once mapped
    int display = 0;           // index into displays_
    int screen = 0;
    int width = 0, height = 0;
    GLXFBConfig config = nullptr;
    unsigned long colormap = 0;
  };
  SaverWindow* Find(gfx::WindowHandle window);
  const SaverWindow* Find(gfx::WindowHandle window) const;
  unsigned long CreateXWindow(int screen, unsigned long parent, int x, int y, int w, int h,
                              bool overrideRedirect, GLXFBConfig config, SaverWindow* record);
  // The kinds of saver window; each fills in the record of the window it makes.
  unsigned long CreateFullWindow(const os::Rect& rect, SaverWindow* record);
  unsigned long CreateTestWindow(const os::Rect& rect, SaverWindow* record);
  bool CreatePreviewWindow(gfx::WindowHandle parent, SaverWindow* record, unsigned long* out);
  void SetTitle(unsigned long window, const char* title);
  void Translate(_XEvent& e);
  bool FocusIsOurs();

  _XDisplay* display_ = nullptr;
  std::map<gfx::WindowHandle, SaverWindow> windows_;
  std::map<int, GLXFBConfig> configs_;
  bool drawIntoParent_ = false;
  std::optional<WindowGeometry> testGeometry_;
  bool cursorHidden_ = false;
  unsigned long invisibleCursor_ = 0;
  unsigned long wmProtocols_ = 0, wmDeleteWindow_ = 0, netWmName_ = 0, utf8String_ = 0;
  std::unique_ptr<GlxContextSystem> glx_;  // outlives every device made with it
};

}  // namespace linuxos
