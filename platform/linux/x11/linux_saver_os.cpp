// LinuxSaverOs, its process, monitor, window and painting side (the message
// side is linux_saver_messages.cpp).
#include "platform/linux/x11/linux_saver_os.h"

#include <GL/glx.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/gl/gl_graphics.h"
#include "platform/linux/glx/glx_context_system.h"
#include "platform/linux/gtk/cairo_paint.h"
#include "platform/linux/gtk/font_caches.h"

namespace linuxos {

namespace {

// Atomic: the handler is the process's, and the driver preload's connection
// reports on a thread of its own.
std::atomic<int> g_xErrors{0};

// A window that vanished under us (a preview's parent) makes every later
// request on it fail; that must never end the process.
int RecordXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

// Each bit feeds cases in Translate: without StructureNotifyMask there is no MapNotify, so the
// first full-screen window would never take the focus.
constexpr long kOwnEvents = KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask;
// X gives button presses on a window to a single client, so another program's window is not asked
// for them.
constexpr long kForeignEvents = StructureNotifyMask | ExposureMask;

}  // namespace

int LinuxSaverOs::TakeXErrors() {
  // Reads and clears in one step. Callers clear it before a request and read it after a round trip
  // to the server, since X reports errors late; an older error would otherwise be blamed on the
  // new request.
  return g_xErrors.exchange(0);
}

bool LinuxSaverOs::Open(const char* displayName, std::string* error) {
  display_ = XOpenDisplay(displayName);
  if (!display_) {
    const char* d = displayName ? displayName : std::getenv("DISPLAY");
    *error = std::string("cannot open the X display \"") + (d ? d : "") +
             "\" (is $DISPLAY set and the X server running?)";
    return false;
  }
  XSetErrorHandler(RecordXError);
  // SDL only answers which displays and modes exist; windows are X's own, so
  // that each display's window can live on its own X screen.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // SIGTERM and SIGINT are the saver's to handle (or to end the process).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A screensaver must not hold the desktop's screensaver off.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("SDL video: ") + SDL_GetError();
    XCloseDisplay(display_);
    // The destructor returns at once on a null display_, so the connection is not closed twice.
    display_ = nullptr;
    return false;
  }
  // SDL installs its own X error handler on its connection; ours is the
  // process's handler for both.
  XSetErrorHandler(RecordXError);
  std::vector<gfx::Rect> screens;
  for (int s = 0; s < ScreenCount(display_); ++s)
    screens.push_back({0, 0, DisplayWidth(display_, s), DisplayHeight(display_, s)});
  // The screen sizes let QueryDisplays tell separate X screens from several outputs on one.
  displays_ = QueryDisplays(DefaultScreen(display_), screens);
  // SDL lists outputs, not the monitors the server reports on them.
  std::vector<std::vector<XMonitor>> monitors;
  for (int s = 0; s < ScreenCount(display_); ++s) monitors.push_back(QueryXMonitors(display_, s));
  displays_ = SplitByMonitors(displays_, monitors);
  // Other methods read displays_[0] without a check, so the list must never be empty. The stand-by
  // record covers the default screen and has one mode, with refresh rate 0.
  if (displays_.empty()) {
    DisplayRecord d;
    int s = DefaultScreen(display_);
    d.name = "screen";
    d.screen = s;
    d.screenArea = d.desktopRect = {0, 0, DisplayWidth(display_, s), DisplayHeight(display_, s)};
    d.desktopMode = {uint32_t(d.screenArea.right), uint32_t(d.screenArea.bottom), 0,
                     DisplayFormatOfBits(DefaultDepth(display_, s))};
    d.modes.push_back(d.desktopMode);
    d.handle = MonitorHandleOf(0);
    displays_.push_back(d);
  }
  // False creates an atom that does not exist yet, so these ids are usable on any server.
  wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
  return true;
}

LinuxSaverOs::LinuxSaverOs() = default;

LinuxSaverOs::~LinuxSaverOs() {
  if (!display_) return;
  // A window closed through DefaultHandling was only unmapped and is destroyed here. One already
  // gone just raises an error that RecordXError counts. The window drawn into for another program
  // is not owned and is left alone.
  for (auto& [id, w] : windows_) {
    if (w.owned) XDestroyWindow(display_, Window(id));
    if (w.colormap) XFreeColormap(display_, Colormap(w.colormap));
  }
  if (invisibleCursor_) XFreeCursor(display_, Cursor(invisibleCursor_));
  XSync(display_, False);
  // Cairo's record of this display goes with its fonts, before the display.
  if (kReleaseFontCachesAtExit) ReleaseFontCaches();
  XCloseDisplay(display_);
}

bool LinuxSaverOs::WindowExists(unsigned long window) {
  XWindowAttributes a;
  // Flushes out errors of earlier requests, so that the count afterwards belongs to this window
  // alone.
  XSync(display_, False);
  TakeXErrors();
  bool ok = XGetWindowAttributes(display_, Window(window), &a) != 0;
  XSync(display_, False);
  return ok && TakeXErrors() == 0;
}

unsigned long LinuxSaverOs::RootWindowOfDefaultScreen() {
  return DefaultRootWindow(display_);
}

// --- monitors ---------------------------------------------------------------

gfx::MonitorHandle LinuxSaverOs::MonitorFromWindow(gfx::WindowHandle window, uint32_t flags) {
  // A window of ours answers with the display noted at its creation; its present position is not
  // looked at. For any other window, every flag but DEFAULTTONULL gives the primary.
  if (const SaverWindow* w = Find(window)) return displays_[size_t(w->display)].handle;
  if (flags != os::MonitorFlags::DEFAULTTONULL) return displays_[0].handle;
  return 0;
}

// --- windows ----------------------------------------------------------------

LinuxSaverOs::SaverWindow* LinuxSaverOs::Find(gfx::WindowHandle window) {
  // Null means a window without a record here. A destroyed window is still found, so callers that
  // draw or send must test destroyed as well.
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const LinuxSaverOs::SaverWindow* LinuxSaverOs::Find(gfx::WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

GLXFBConfig LinuxSaverOs::ConfigForScreen(int screen) {
  // A failed search is remembered too, as null, and is not repeated; CreateXWindow then uses the
  // screen's default visual.
  auto it = configs_.find(screen);
  if (it != configs_.end()) return it->second;
  GLXFBConfig chosen = nullptr;
  int glxMajor = 0, glxMinor = 0;
  // glXChooseFBConfig exists from GLX 1.3 on.
  if (glXQueryVersion(display_, &glxMajor, &glxMinor) &&
      (glxMajor > 1 || glxMinor >= 3)) {
    // With a 16-bit depth buffer, the saver's first choice, the device can
    // draw into the window itself; any other configuration only shows its
    // offscreen target.
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
                              GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, None};
    int n = 0;
    GLXFBConfig* list = glXChooseFBConfig(display_, screen, attributes, &n);
    // The first match is the fallback when none has exactly 16 depth bits and no stencil.
    if (list && n > 0) chosen = list[0];
    for (int i = 0; i < n; ++i) {
      int depth = 0, stencil = 0;
      glXGetFBConfigAttrib(display_, list[i], GLX_DEPTH_SIZE, &depth);
      glXGetFBConfigAttrib(display_, list[i], GLX_STENCIL_SIZE, &stencil);
      if (depth == 16 && stencil == 0) {
        chosen = list[i];
        break;
      }
    }
    // Only the array is freed; the configuration handles in it stay valid.
    if (list) XFree(list);
  }
  configs_[screen] = chosen;
  return chosen;
}

namespace {

// A double-buffered RGBA configuration whose visual is the window's: then
// GL can draw into that window itself.
GLXFBConfig ConfigOfVisual(Display* d, int screen, VisualID visual) {
  int n = 0;
  GLXFBConfig* list = glXGetFBConfigs(d, screen, &n);
  GLXFBConfig found = nullptr, single = nullptr;
  for (int i = 0; i < n && !found; ++i) {
    int id = 0, type = 0, drawable = 0, doubleBuffer = 0;
    glXGetFBConfigAttrib(d, list[i], GLX_VISUAL_ID, &id);
    glXGetFBConfigAttrib(d, list[i], GLX_RENDER_TYPE, &type);
    glXGetFBConfigAttrib(d, list[i], GLX_DRAWABLE_TYPE, &drawable);
    glXGetFBConfigAttrib(d, list[i], GLX_DOUBLEBUFFER, &doubleBuffer);
    // Render and drawable types are bit sets, so each is tested for its bit, not for equality.
    if (VisualID(id) != visual || !(type & GLX_RGBA_BIT) || !(drawable & GLX_WINDOW_BIT))
      continue;
    // A double-buffered match ends the search. The first single-buffered one is kept and returned
    // only when no double-buffered one turns up.
    if (doubleBuffer)
      found = list[i];
    else if (!single)
      single = list[i];
  }
  if (list) XFree(list);
  return found ? found : single;
}

}  // namespace

unsigned long LinuxSaverOs::CreateXWindow(int screen, unsigned long parent, int x, int y, int w,
                                          int h, bool overrideRedirect, GLXFBConfig config,
                                          SaverWindow* record) {
  XVisualInfo* vi = config ? glXGetVisualFromFBConfig(display_, config) : nullptr;
  Visual* visual = vi ? vi->visual : DefaultVisual(display_, screen);
  int depth = vi ? vi->depth : DefaultDepth(display_, screen);
  // The Visual belongs to the connection, not to vi, so the pointer taken above outlives this.
  if (vi) XFree(vi);
  Window root = RootWindow(display_, screen);
  XSetWindowAttributes a{};
  // A visual other than the parent's needs a colormap of its own and an explicit border pixel, or
  // X rejects the window with BadMatch.
  a.colormap = XCreateColormap(display_, root, visual, AllocNone);
  a.background_pixmap = None;  // the device or the paint covers every pixel
  a.border_pixel = 0;
  a.event_mask = kOwnEvents;
  // Override-redirect keeps the window manager from placing or framing the window.
  a.override_redirect = overrideRedirect ? True : False;
  unsigned long mask = CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect;
  // X does not allow a width or height of 0, so both are at least 1, here and in the record.
  Window win = XCreateWindow(display_, parent ? Window(parent) : root, x, y, unsigned(std::max(w, 1)),
                             unsigned(std::max(h, 1)), 0, depth, InputOutput, visual, mask, &a);
  // Kept so that the destructor can free it.
  record->colormap = a.colormap;
  record->width = std::max(w, 1);
  record->height = std::max(h, 1);
  record->config = config;
  record->screen = screen;
  return win;
}

void LinuxSaverOs::SetTitle(unsigned long window, const char* title) {
  // Without a title the class hint is not set either.
  if (!title) return;
  XStoreName(display_, Window(window), title);
  // XStoreName sets the older WM_NAME; _NET_WM_NAME states that the bytes are UTF-8, which current
  // window managers prefer.
  XChangeProperty(display_, Window(window), Atom(netWmName_), Atom(utf8String_), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  int(std::strlen(title)));
  XClassHint hint{const_cast<char*>("marevia"), const_cast<char*>("D3DSaverWndClass")};
  XSetClassHint(display_, Window(window), &hint);
}

// A full-screen window over the monitor nearest the rectangle.
unsigned long LinuxSaverOs::CreateFullWindow(const os::Rect& rect, SaverWindow* record) {
  gfx::MonitorHandle m = MonitorFromRect(rect, os::MonitorFlags::DEFAULTTONEAREST);
  int i = std::max(0, MonitorIndexOf(displays_, m));
  const DisplayRecord& d = displays_[size_t(i)];
  record->display = i;
  // Where the rectangle lies on the display, on that display's X screen.
  int x = d.screenArea.left + (rect.left - d.desktopRect.left);
  int y = d.screenArea.top + (rect.top - d.desktopRect.top);
  Window win = CreateXWindow(d.screen, 0, x, y, rect.right - rect.left, rect.bottom - rect.top,
                             true, ConfigForScreen(d.screen), record);
  record->focusPending = std::none_of(windows_.begin(), windows_.end(), [](auto& p) {
    return p.second.kind == os::WindowKind::Full;
  });
  return win;
}

// The test window, managed, where the user's geometry or the rectangle says.
unsigned long LinuxSaverOs::CreateTestWindow(const os::Rect& rect, SaverWindow* record) {
  int s = displays_[0].screen;
  os::Rect r = rect;
  bool placed = true;
  if (testGeometry_) {
    // X's convention: a negative offset counts from the right or bottom.
    const WindowGeometry& g = *testGeometry_;
    const int sw = DisplayWidth(display_, s), sh = DisplayHeight(display_, s);
    placed = g.x && g.y;
    r.left = g.x ? (g.fromRight ? sw - g.width + *g.x : *g.x) : rect.left;
    r.top = g.y ? (g.fromBottom ? sh - g.height + *g.y : *g.y) : rect.top;
    r.right = r.left + g.width;
    r.bottom = r.top + g.height;
  }
  Window win = CreateXWindow(s, 0, r.left, r.top, r.right - r.left, r.bottom - r.top, false,
                             ConfigForScreen(s), record);
  XSetWMProtocols(display_, win, reinterpret_cast<Atom*>(&wmDeleteWindow_), 1);
  XSizeHints* hints = XAllocSizeHints();
  // A place the user gave (USPosition) is kept by window managers.
  hints->flags = (testGeometry_ ? USSize : PSize) | (testGeometry_ && placed ? USPosition : PPosition);
  hints->x = r.left;
  hints->y = r.top;
  hints->width = r.right - r.left;
  hints->height = r.bottom - r.top;
  XSetWMNormalHints(display_, win, hints);
  XFree(hints);
  return win;
}

// A preview over the parent: drawn into the parent itself where asked and its
// visual allows, else a child of its size. False when the parent is unusable.
bool LinuxSaverOs::CreatePreviewWindow(gfx::WindowHandle parent, SaverWindow* record,
                                       unsigned long* out) {
  Window& win = *out;
  XWindowAttributes pa;
  if (!parent || !XGetWindowAttributes(display_, Window(parent), &pa) || TakeXErrors())
    return false;
  int s = XScreenNumberOfScreen(pa.screen);
  record->parent = parent;
  record->display = 0;
  for (size_t i = 0; i < displays_.size(); ++i)
    if (displays_[i].screen == s) {
      record->display = int(i);
      break;
    }
  GLXFBConfig own = drawIntoParent_
                        ? ConfigOfVisual(display_, s, XVisualIDFromVisual(pa.visual))
                        : nullptr;
  if (own) {
    // Straight into the foreign window: only the events another client
    // may share, and it stays the other program's window.
    win = Window(parent);
    record->owned = false;
    record->parent = 0;
    record->config = own;
    record->screen = s;
    record->width = pa.width;
    record->height = pa.height;
    XSelectInput(display_, win, kForeignEvents);
  } else {
    win = CreateXWindow(s, parent, 0, 0, pa.width, pa.height, false, ConfigForScreen(s), record);
    // The parent's size and end decide the child's.
    XSelectInput(display_, Window(parent), StructureNotifyMask);
  }
  return true;
}

gfx::WindowHandle LinuxSaverOs::CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                                  gfx::WindowHandle parent, const char* title) {
  if (!display_) return 0;
  SaverWindow record;
  record.kind = kind;
  Window win = 0;
  TakeXErrors();
  switch (kind) {
    case os::WindowKind::Full: win = CreateFullWindow(rect, &record); break;
    case os::WindowKind::Test: win = CreateTestWindow(rect, &record); break;
    case os::WindowKind::Preview:
      if (!CreatePreviewWindow(parent, &record, &win)) return 0;
      break;
  }
  XSync(display_, False);
  if (!win || TakeXErrors()) return 0;
  if (record.owned) {
    SetTitle(win, title);
    if (cursorHidden_ && invisibleCursor_) XDefineCursor(display_, win, Cursor(invisibleCursor_));
    XMapRaised(display_, win);
  }
  record.invalid = true;
  windows_[gfx::WindowHandle(win)] = record;
  XFlush(display_);
  return gfx::WindowHandle(win);
}

namespace {

// Whether the window's DestroyNotify has come in and waits, unread, for the
// message loop (another client destroyed it since the events were last
// read). It is put back for the loop to handle.
bool DestroyPending(Display* display, Window window) {
  XEvent e;
  auto isDestroy = [](Display*, XEvent* event, XPointer arg) -> Bool {
    return event->type == DestroyNotify &&
           event->xdestroywindow.window == *reinterpret_cast<const Window*>(arg);
  };
  if (!XCheckIfEvent(display, &e, isDestroy, reinterpret_cast<XPointer>(&window))) return false;
  XPutBackEvent(display, &e);
  return true;
}

}  // namespace

bool LinuxSaverOs::Target(gfx::WindowHandle window, DrawTarget* out) const {
  const SaverWindow* w = Find(window);
  if (!w || !out) return false;
  out->drawable = window;
  out->screen = w->screen;
  out->config = w->config;
  out->width = w->width;
  out->height = w->height;
  // Drawing to or swapping a window the server has destroyed can crash the
  // driver (llvmpipe): a window gone meanwhile counts as gone at once.
  out->alive = !w->destroyed && !DestroyPending(display_, Window(window));
  return true;
}

bool LinuxSaverOs::ForeignWindowGone(gfx::WindowHandle window) {
  const SaverWindow* w = Find(window);
  if (!w || w->destroyed) return true;
  if (w->owned) return false;
  XSync(display_, False);
  struct Scan {
    Window window;
    bool gone;
  } scan{Window(window), false};
  XEvent e;
  // Looks at every queued event and takes none.
  XCheckIfEvent(
      display_, &e,
      [](_XDisplay*, XEvent* ev, XPointer arg) -> int {
        auto* s = reinterpret_cast<Scan*>(arg);
        if (ev->type == DestroyNotify && ev->xdestroywindow.window == s->window) s->gone = true;
        return False;
      },
      reinterpret_cast<XPointer>(&scan));
  return scan.gone;
}

bool LinuxSaverOs::GetClientRect(gfx::WindowHandle window, os::Rect* out) {
  const SaverWindow* w = Find(window);
  if (!out) return false;
  if (!w) {
    // A foreign window (the preview's parent).
    XWindowAttributes a;
    // Drops older errors, so that a valid window is not refused for them.
    TakeXErrors();
    if (!XGetWindowAttributes(display_, Window(window), &a) || TakeXErrors()) return false;
    *out = {0, 0, a.width, a.height};
    return true;
  }
  *out = {0, 0, w->width, w->height};
  return true;
}

// Turns a virtual desktop position into one inside the window. With the display at 0 on its screen
// and 1920 on the desktop, a window at root x 100 has its corner at 2020, so x 2100 becomes 80.
void LinuxSaverOs::ScreenToClient(gfx::WindowHandle window, int32_t* x, int32_t* y) {
  const SaverWindow* w = Find(window);
  if (!w || !x || !y) return;
  const DisplayRecord& d = displays_[size_t(w->display)];
  int rx = 0, ry = 0;
  Window child;
  TakeXErrors();
  XTranslateCoordinates(display_, Window(window), RootWindow(display_, w->screen), 0, 0, &rx, &ry,
                        &child);
  // If the window has vanished, its corner is taken to be at the origin of its screen.
  if (TakeXErrors()) rx = ry = 0;
  // Screen position -> desktop position of the window's corner.
  int left = rx - d.screenArea.left + d.desktopRect.left;
  int top = ry - d.screenArea.top + d.desktopRect.top;
  *x -= left;
  *y -= top;
}

void LinuxSaverOs::SetWindowPosTopmost(gfx::WindowHandle window, const os::Rect& r) {
  SaverWindow* w = Find(window);
  // A foreign window is never moved or raised.
  if (!w || !w->owned || w->destroyed) return;
  const DisplayRecord& d = displays_[size_t(w->display)];
  int x = d.screenArea.left + (r.left - d.desktopRect.left);
  int y = d.screenArea.top + (r.top - d.desktopRect.top);
  // The recorded size is left alone: the ConfigureNotify that follows finds the difference,
  // updates it and queues WM_SIZE.
  XMoveResizeWindow(display_, Window(window), x, y, unsigned(std::max(1, r.right - r.left)),
                    unsigned(std::max(1, r.bottom - r.top)));
  XRaiseWindow(display_, Window(window));
  XFlush(display_);
}

void LinuxSaverOs::ShowWindowRestoreMaximize(gfx::WindowHandle window) {
  SaverWindow* w = Find(window);
  if (!w || !w->owned || w->destroyed) return;
  XMapRaised(display_, Window(window));
  XFlush(display_);
}

void LinuxSaverOs::HideCursor() {
  if (!invisibleCursor_) {
    static const char blank[1] = {0};
    Window root = DefaultRootWindow(display_);
    // The same all-zero bitmap serves as shape and mask, and a zero mask bit is transparent. The
    // cursor is made once and kept until the destructor; the pixmap is no longer needed after
    // that.
    Pixmap p = XCreateBitmapFromData(display_, root, blank, 1, 1);
    XColor black{};
    invisibleCursor_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
    XFreePixmap(display_, p);
  }
  // Repeated calls send nothing to the windows until WM_SETCURSOR has brought the cursor back.
  if (cursorHidden_) return;
  cursorHidden_ = true;
  for (auto& [id, w] : windows_)
    if (w.owned && !w.destroyed) XDefineCursor(display_, Window(id), Cursor(invisibleCursor_));
  XFlush(display_);
}

intptr_t LinuxSaverOs::DefaultHandling(gfx::WindowHandle window, uint32_t message,
                                       uintptr_t wParam, intptr_t lParam) {
  SaverWindow* w = Find(window);
  switch (message) {
    case os::WM::CLOSE:
      // DestroyWindow: the window goes, WM_DESTROY is sent at once.
      if (w && !w->destroyed) {
        // Unmapped rather than destroyed, so the id stays valid for whatever still refers to it.
        if (w->owned) XUnmapWindow(display_, Window(window));
        WindowGone(window);
      }
      return 0;
    case os::WM::PAINT:
      if (w) w->invalid = false;
      return 0;
    case os::WM::SETCURSOR:
      // The class cursor, the arrow.
      if (w && w->owned && !w->destroyed) {
        // The cursor returns on all owned windows at once, and further pointer moves cost no
        // requests.
        if (cursorHidden_) {
          cursorHidden_ = false;
          for (auto& [id, other] : windows_)
            if (other.owned && !other.destroyed) XUndefineCursor(display_, Window(id));
        }
      }
      return 0;
    case os::WM::ERASEBKGND:
      // Nonzero tells the sender that the background is dealt with, though nothing is drawn.
      return 1;
    default:
      return 0;
  }
}

os::PaintContext* LinuxSaverOs::BeginPaint(gfx::WindowHandle window) {
  SaverWindow* w = Find(window);
  if (!w) return nullptr;
  // Validates the window as Win32's BeginPaint does, also when the paint was not asked for through
  // a message.
  w->invalid = false;
  XVisualInfo* vi = w->config ? glXGetVisualFromFBConfig(display_, w->config) : nullptr;
  // Cairo must be given the visual the window was made with, so the choice here follows
  // CreateXWindow: the configuration's, else the screen's default.
  Visual* visual = vi ? vi->visual : DefaultVisual(display_, w->screen);
  if (vi) XFree(vi);
  // The caller owns the context until it passes it to EndPaint, which deletes it.
  return new CairoPaintContext(display_, window, visual, w->width, w->height,
                               w->destroyed);
}

void LinuxSaverOs::EndPaint(gfx::WindowHandle, os::PaintContext* context) {
  delete context;
  // Pushes the finished drawing out now instead of at the next pump.
  XFlush(display_);
}

gfx::Graphics* LinuxSaverOs::Direct3DCreate8(uint32_t sdkVersion) {
  if (!glx_) glx_ = std::make_unique<GlxContextSystem>(this);
  return GlGraphics::Create(glx_.get());
}

}  // namespace linuxos
