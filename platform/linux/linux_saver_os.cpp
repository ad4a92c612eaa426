/*
 * Runs a Windows-style saver on X11: X events become Win32 messages, and window, monitor, timer,
 * cursor and paint calls are answered through Xlib, GLX, GTK and cairo. Open must succeed first,
 * since it makes the connection and the display list that the rest relies on. PeekAndDispatch
 * pumps X events through Translate into a queue, lets NextMessage pick what comes next and has
 * Dispatch pass it to the window procedure, or to DefaultHandling when there is none. Window
 * records sit in one map keyed by X window id and stay there, marked destroyed, after their window
 * has gone.
 */
#include "platform/linux/linux_saver_os.h"

#include <GL/glx.h>
#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/cairo_paint.h"
#include "platform/linux/gl_graphics.h"
#include "resources/strings.h"

namespace linuxos {

namespace {

// Little else is allowed inside a signal handler, so it just sets this flag; CheckSignal, Sleep
// and the message box look at it later.
volatile std::sig_atomic_t g_signalled = 0;
int g_xErrors = 0;

void OnTerminate(int) { g_signalled = 1; }

// A window that vanished under us (a preview's parent) makes every later
// request on it fail; that must never end the process.
int RecordXError(Display*, XErrorEvent*) {
  ++g_xErrors;
  return 0;
}

constexpr long kOwnEvents = KeyPressMask | ButtonPressMask | PointerMotionMask | ExposureMask |
                            StructureNotifyMask | FocusChangeMask;
// X lets a single client select button presses on a window, so a foreign window is asked for no
// input, just for its size changes, its end and its exposures.
constexpr long kForeignEvents = StructureNotifyMask | ExposureMask;

}  // namespace

// Maps an X keysym to a Windows virtual-key code, or 0 when there is none here. Virtual keys name
// keys, not characters, so XK_a and XK_A both give 'A'. Runs are mapped by offset: XK_F5 gives
// 0x70 + 4 = 0x74.
uint32_t VirtualKeyOfKeysym(unsigned long k) {
  if (k >= XK_a && k <= XK_z) return uint32_t('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return uint32_t('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return uint32_t('0' + (k - XK_0));
  if (k >= XK_F1 && k <= XK_F24) return uint32_t(0x70 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return uint32_t(0x60 + (k - XK_KP_0));
  switch (k) {
    case XK_BackSpace: return 0x08;
    case XK_Tab: return 0x09;
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return 0x11;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 0x12;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Prior: return 0x21;
    case XK_Next: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    case XK_Print: return 0x2C;
    case XK_Insert: return 0x2D;
    case XK_Delete: return 0x2E;
    case XK_Super_L: return 0x5B;
    case XK_Super_R: return 0x5C;
    case XK_Menu: return 0x5D;
    default: return 0;
  }
}

// Chooses WM_SYSKEYDOWN over WM_KEYDOWN as Windows does: for a key pressed while Alt is down, for
// Alt itself and for F10.
bool IsSystemKey(unsigned long k, bool altHeld) {
  return altHeld || k == XK_Alt_L || k == XK_Alt_R || k == XK_Meta_L || k == XK_Meta_R ||
         k == XK_F10;
}

// Packs x into the low and y into the high 16 bits. The casts through 16-bit types keep a negative
// x from spilling its sign into y's half: (-1, 2) gives 0x0002FFFF.
intptr_t PointLParam(int x, int y) {
  return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

// Returns the X errors counted since the last call and clears them. Errors arrive late, so to
// judge one request a caller clears the count, makes the request, waits for a reply or an XSync,
// and then reads the count.
int LinuxSaverOs::TakeXErrors() {
  int n = g_xErrors;
  g_xErrors = 0;
  return n;
}

// On failure *error is set, display_ is left null and false is returned; the destructor and the
// message pump test for that null.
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
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("SDL video: ") + SDL_GetError();
    XCloseDisplay(display_);
    display_ = nullptr;
    return false;
  }
  // SDL installs its own X error handler on its connection; ours is the
  // process's handler for both.
  XSetErrorHandler(RecordXError);
  std::vector<gfx::Rect> screens;
  for (int s = 0; s < ScreenCount(display_); ++s)
    screens.push_back({0, 0, DisplayWidth(display_, s), DisplayHeight(display_, s)});
  displays_ = QueryDisplays(ScreenCount(display_), DefaultScreen(display_), screens);
  // MonitorFromWindow and CreateSaverWindow index displays_[0] without a check, so the list must
  // not stay empty. The default X screen then stands as the one display, with equal screen and
  // desktop rectangles.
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
  // False lets the server create an atom that does not exist yet, so these are valid even with no
  // window manager running.
  wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
  return true;
}

LinuxSaverOs::~LinuxSaverOs() {
  if (!display_) return;
  for (auto& [id, w] : windows_) {
    // A window closed through WM_CLOSE was just unmapped and marked, so its X window is destroyed
    // here. A foreign window that was drawn into is not owned and must stay.
    if (w.owned) XDestroyWindow(display_, Window(id));
    if (w.colormap) XFreeColormap(display_, Colormap(w.colormap));
  }
  if (invisibleCursor_) XFreeCursor(display_, Cursor(invisibleCursor_));
  XSync(display_, False);
  XCloseDisplay(display_);
}

// From here on SIGTERM and SIGINT set a flag instead of ending the process; acting on it is left
// to CheckSignal, which PeekAndDispatch runs.
void LinuxSaverOs::InstallSignalHandlers() {
  struct sigaction sa {};
  sa.sa_handler = OnTerminate;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

// The first XSync and TakeXErrors clear away errors of earlier requests, so that an error counted
// afterwards belongs to this query.
bool LinuxSaverOs::WindowExists(unsigned long window) {
  XWindowAttributes a;
  XSync(display_, False);
  TakeXErrors();
  bool ok = XGetWindowAttributes(display_, Window(window), &a) != 0;
  XSync(display_, False);
  return ok && TakeXErrors() == 0;
}

unsigned long LinuxSaverOs::RootWindowOfDefaultScreen() {
  return DefaultRootWindow(display_);
}

// Linux keeps nice values per thread, so the thread id limits this to the calling thread. An
// ordinary user usually cannot raise the priority again.
void LinuxSaverOs::LowerThreadPriority() {
  // THREAD_PRIORITY_IDLE: the lowest nice value for this thread (threads
  // the GL driver starts later inherit it).
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 19);
}

std::string LinuxSaverOs::LoadString(uint32_t id) {
  const char* s = resources::FindString(id);
  return s ? s : "";
}

// The text goes to stderr first, so it is not lost when GTK cannot start. The box then blocks in
// GTK's own loop until it is answered or the 100 ms watch sees the signal flag.
void LinuxSaverOs::ShowErrorMessage(gfx::WindowHandle owner, const char* text,
                                    const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "marevia", text ? text : "");
  if (!gtk_init_check(nullptr, nullptr)) return;
  GtkWidget* d = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                        GTK_BUTTONS_OK, "%s", text ? text : "");
  gtk_window_set_title(GTK_WINDOW(d), caption ? caption : "");
  gtk_window_set_keep_above(GTK_WINDOW(d), TRUE);
  gtk_window_set_position(GTK_WINDOW(d), GTK_WIN_POS_CENTER);
  // SIGTERM or SIGINT closes the box, so that the program can end.
  guint watch = g_timeout_add(
      100,
      [](gpointer dialog) -> gboolean {
        if (!g_signalled) return G_SOURCE_CONTINUE;
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
        return G_SOURCE_REMOVE;
      },
      d);
  gtk_dialog_run(GTK_DIALOG(d));
  if (!g_signalled) g_source_remove(watch);
  gtk_widget_destroy(d);
  while (gtk_events_pending()) gtk_main_iteration();
}

// --- monitors ---------------------------------------------------------------

bool LinuxSaverOs::EnumDisplayDevices(uint32_t index, os::DisplayDevice* out) {
  if (!out || index >= displays_.size()) return false;
  *out = {};
  // Index 0 gives \\.\DISPLAY1. EnumDisplaySettings rebuilds the same names to find a display, so
  // the two formats must change together.
  std::snprintf(out->DeviceName, sizeof out->DeviceName, "\\\\.\\DISPLAY%u", index + 1);
  std::snprintf(out->DeviceString, sizeof out->DeviceString, "%s", displays_[index].name.c_str());
  out->StateFlags = os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP |
                    (index == 0 ? os::DisplayDeviceFlags::PRIMARY_DEVICE : 0);
  return true;
}

bool LinuxSaverOs::EnumDisplaySettings(const char* deviceName, os::DisplaySettings* out) {
  if (!out || !deviceName) return false;
  for (uint32_t i = 0; i < displays_.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\DISPLAY%u", i + 1);
    if (std::strcmp(name, deviceName) != 0) continue;
    const gfx::Rect& r = displays_[i].desktopRect;
    out->PositionX = r.left;
    out->PositionY = r.top;
    out->PelsWidth = uint32_t(r.right - r.left);
    out->PelsHeight = uint32_t(r.bottom - r.top);
    return true;
  }
  return false;
}

gfx::MonitorHandle LinuxSaverOs::MonitorFromRect(const os::Rect& rect, uint32_t flags) {
  return linuxos::MonitorFromRect(displays_, rect, flags);
}

// A saver window answers with the display chosen when it was created, even if it has been moved
// since. Other windows get the first display, or 0 with DEFAULTTONULL.
gfx::MonitorHandle LinuxSaverOs::MonitorFromWindow(gfx::WindowHandle window, uint32_t flags) {
  if (const SaverWindow* w = Find(window)) return displays_[size_t(w->display)].handle;
  if (flags != os::MonitorFlags::DEFAULTTONULL) return displays_[0].handle;
  return 0;
}

bool LinuxSaverOs::GetMonitorInfo(gfx::MonitorHandle monitor, os::MonitorInfo* out) {
  int i = MonitorIndexOf(displays_, monitor);
  if (i < 0 || !out) return false;
  out->rcMonitor = out->rcWork = displays_[size_t(i)].desktopRect;
  out->dwFlags = i == 0 ? 1u : 0u;  // MONITORINFOF_PRIMARY
  return true;
}

// --- windows ----------------------------------------------------------------

LinuxSaverOs::SaverWindow* LinuxSaverOs::Find(gfx::WindowHandle window) {
  // Null means the id is not a saver window. A destroyed window is still found, so callers that
  // send X requests must test its destroyed flag too.
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const LinuxSaverOs::SaverWindow* LinuxSaverOs::Find(gfx::WindowHandle window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

// Picks a GLX configuration for an X screen and remembers it. A null result is remembered as well,
// so a screen without a fitting one is not searched again; CreateXWindow then takes the default
// visual.
GLXFBConfig LinuxSaverOs::ConfigForScreen(int screen) {
  auto it = configs_.find(screen);
  if (it != configs_.end()) return it->second;
  GLXFBConfig chosen = nullptr;
  int glxMajor = 0, glxMinor = 0;
  if (glXQueryVersion(display_, &glxMajor, &glxMinor) &&
      (glxMajor > 1 || glxMinor >= 3)) {
    // The device draws into its own target with depth; the window only shows it.
    const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR,
                              GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                              GLX_BLUE_SIZE, 8, None};
    int n = 0;
    GLXFBConfig* list = glXChooseFBConfig(display_, screen, attributes, &n);
    if (list && n > 0) chosen = list[0];
    // This frees just the array; the chosen configuration handle stays valid.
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
  // The loop stops at a double-buffered match; single keeps the first single-buffered one as the
  // second choice.
  GLXFBConfig found = nullptr, single = nullptr;
  for (int i = 0; i < n && !found; ++i) {
    int id = 0, type = 0, drawable = 0, doubleBuffer = 0;
    glXGetFBConfigAttrib(d, list[i], GLX_VISUAL_ID, &id);
    glXGetFBConfigAttrib(d, list[i], GLX_RENDER_TYPE, &type);
    glXGetFBConfigAttrib(d, list[i], GLX_DRAWABLE_TYPE, &drawable);
    glXGetFBConfigAttrib(d, list[i], GLX_DOUBLEBUFFER, &doubleBuffer);
    // A window's visual is fixed when it is created, so a configuration with another visual could
    // not draw into it.
    if (VisualID(id) != visual || !(type & GLX_RGBA_BIT) || !(drawable & GLX_WINDOW_BIT))
      continue;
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
  if (vi) XFree(vi);
  Window root = RootWindow(display_, screen);
  XSetWindowAttributes a{};
  // The visual and depth may differ from the parent's, and then the parent's colormap and border
  // cannot be inherited: without the colormap and border pixel set here, XCreateWindow would fail
  // with BadMatch.
  a.colormap = XCreateColormap(display_, root, visual, AllocNone);
  a.background_pixmap = None;  // the device or the paint covers every pixel
  a.border_pixel = 0;
  a.event_mask = kOwnEvents;
  // Override-redirect keeps the window manager from placing or decorating the window; it also
  // means that the window manager will not give it the focus.
  a.override_redirect = overrideRedirect ? True : False;
  unsigned long mask = CWColormap | CWBackPixmap | CWBorderPixel | CWEventMask | CWOverrideRedirect;
  // X refuses a width or height of 0 with BadValue, hence the minimum of 1.
  Window win = XCreateWindow(display_, parent ? Window(parent) : root, x, y, unsigned(std::max(w, 1)),
                             unsigned(std::max(h, 1)), 0, depth, InputOutput, visual, mask, &a);
  record->colormap = a.colormap;
  record->width = std::max(w, 1);
  record->height = std::max(h, 1);
  record->config = config;
  record->screen = screen;
  return win;
}

// The title is stored as the old WM_NAME and as UTF-8 _NET_WM_NAME, which newer window managers
// prefer. A null title skips the class hint too.
void LinuxSaverOs::SetTitle(unsigned long window, const char* title) {
  if (!title) return;
  XStoreName(display_, Window(window), title);
  XChangeProperty(display_, Window(window), Atom(netWmName_), Atom(utf8String_), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(title),
                  int(std::strlen(title)));
  XClassHint hint{const_cast<char*>("marevia"), const_cast<char*>("D3DSaverWndClass")};
  XSetClassHint(display_, Window(window), &hint);
}

// Creates the window, or adopts the parent for a preview, and registers its record. X errors are
// gathered over the whole creation; on failure it returns 0 and windows_ is unchanged. A new
// window starts invalid, so a WM_PAINT follows without an Expose.
gfx::WindowHandle LinuxSaverOs::CreateSaverWindow(os::WindowKind kind, const os::Rect& rect,
                                                  gfx::WindowHandle parent, const char* title) {
  if (!display_) return 0;
  SaverWindow record;
  record.kind = kind;
  Window win = 0;
  TakeXErrors();
  switch (kind) {
    case os::WindowKind::Full: {
      gfx::MonitorHandle m = MonitorFromRect(rect, os::MonitorFlags::DEFAULTTONEAREST);
      // MonitorIndexOf gives a negative index for an unknown handle; that becomes the first
      // display.
      int i = std::max(0, MonitorIndexOf(displays_, m));
      const DisplayRecord& d = displays_[size_t(i)];
      record.display = i;
      // Where the rectangle lies on the display, on that display's X screen.
      int x = d.screenArea.left + (rect.left - d.desktopRect.left);
      int y = d.screenArea.top + (rect.top - d.desktopRect.top);
      win = CreateXWindow(d.screen, 0, x, y, rect.right - rect.left, rect.bottom - rect.top, true,
                          ConfigForScreen(d.screen), &record);
      // No window manager hands the focus to an override-redirect window, so the first Full window
      // takes it itself once it is mapped; later ones leave it where it is.
      record.focusPending = std::none_of(windows_.begin(), windows_.end(), [](auto& p) {
        return p.second.kind == os::WindowKind::Full;
      });
      break;
    }
    case os::WindowKind::Test: {
      int s = displays_[0].screen;
      win = CreateXWindow(s, 0, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, false, ConfigForScreen(s), &record);
      // Without this protocol a window manager's close button would typically cut the whole X
      // connection. With it a ClientMessage arrives, which Translate turns into WM_CLOSE.
      XSetWMProtocols(display_, win, reinterpret_cast<Atom*>(&wmDeleteWindow_), 1);
      XSizeHints* hints = XAllocSizeHints();
      hints->flags = PPosition | PSize;
      hints->x = rect.left;
      hints->y = rect.top;
      hints->width = rect.right - rect.left;
      hints->height = rect.bottom - rect.top;
      XSetWMNormalHints(display_, win, hints);
      XFree(hints);
      break;
    }
    case os::WindowKind::Preview: {
      XWindowAttributes pa;
      if (!parent || !XGetWindowAttributes(display_, Window(parent), &pa) || TakeXErrors())
        return 0;
      int s = XScreenNumberOfScreen(pa.screen);
      record.parent = parent;
      record.display = 0;
      // One X screen may hold several displays; the first one on it stands for the preview.
      for (size_t i = 0; i < displays_.size(); ++i)
        if (displays_[i].screen == s) {
          record.display = int(i);
          break;
        }
      // With drawIntoParent_ off, or no configuration for the parent's visual, own is null and a
      // child window is made inside the parent instead.
      GLXFBConfig own = drawIntoParent_
                            ? ConfigOfVisual(display_, s, XVisualIDFromVisual(pa.visual))
                            : nullptr;
      if (own) {
        // Straight into the foreign window: only the events another client
        // may share, and it stays the other program's window.
        win = Window(parent);
        record.owned = false;
        // The foreign window is now itself the key in windows_, so its resize and destroy events
        // find the record directly and not by way of a parent.
        record.parent = 0;
        record.config = own;
        record.screen = s;
        record.width = pa.width;
        record.height = pa.height;
        XSelectInput(display_, win, kForeignEvents);
      } else {
        win = CreateXWindow(s, parent, 0, 0, pa.width, pa.height, false, ConfigForScreen(s),
                            &record);
        // The parent's size and end decide the child's.
        XSelectInput(display_, Window(parent), StructureNotifyMask);
      }
      break;
    }
  }
  // Creation requests are sent without waiting for an answer; the sync brings their errors back,
  // so a failed window is noticed here and not at its first use.
  XSync(display_, False);
  if (!win || TakeXErrors()) return 0;
  if (record.owned) {
    SetTitle(win, title);
    if (cursorHidden_ && invisibleCursor_) XDefineCursor(display_, win, Cursor(invisibleCursor_));
    XMapRaised(display_, win);
  }
  record.invalid = true;
  // The record must be in the map before events are next pumped, or Translate would not know the
  // window its MapNotify and Expose belong to.
  windows_[gfx::WindowHandle(win)] = record;
  XFlush(display_);
  return gfx::WindowHandle(win);
}

// A destroyed window still returns true, with alive set to false, so a caller must look at both.
bool LinuxSaverOs::Target(gfx::WindowHandle window, DrawTarget* out) const {
  const SaverWindow* w = Find(window);
  if (!w || !out) return false;
  out->drawable = window;
  out->screen = w->screen;
  out->config = w->config;
  out->width = w->width;
  out->height = w->height;
  out->alive = !w->destroyed;
  return true;
}

// A saver window answers from the size that ConfigureNotify keeps current, without asking the
// server.
bool LinuxSaverOs::GetClientRect(gfx::WindowHandle window, os::Rect* out) {
  const SaverWindow* w = Find(window);
  if (!out) return false;
  if (!w) {
    // A foreign window (the preview's parent).
    XWindowAttributes a;
    TakeXErrors();
    if (!XGetWindowAttributes(display_, Window(window), &a) || TakeXErrors()) return false;
    *out = {0, 0, a.width, a.height};
    return true;
  }
  *out = {0, 0, w->width, w->height};
  return true;
}

// Subtracts the desktop position of the window's corner, which is asked from the server on each
// call. With the corner at (1920, 0), the point (2000, 50) becomes (80, 50).
void LinuxSaverOs::ScreenToClient(gfx::WindowHandle window, int32_t* x, int32_t* y) {
  const SaverWindow* w = Find(window);
  if (!w || !x || !y) return;
  const DisplayRecord& d = displays_[size_t(w->display)];
  int rx = 0, ry = 0;
  Window child;
  TakeXErrors();
  XTranslateCoordinates(display_, Window(window), RootWindow(display_, w->screen), 0, 0, &rx, &ry,
                        &child);
  if (TakeXErrors()) rx = ry = 0;
  // Screen position -> desktop position of the window's corner.
  int left = rx - d.screenArea.left + d.desktopRect.left;
  int top = ry - d.screenArea.top + d.desktopRect.top;
  *x -= left;
  *y -= top;
}

void LinuxSaverOs::SetWindowPosTopmost(gfx::WindowHandle window, const os::Rect& r) {
  SaverWindow* w = Find(window);
  if (!w || !w->owned || w->destroyed) return;
  const DisplayRecord& d = displays_[size_t(w->display)];
  // Desktop position to position on the display's X screen, as at creation. With desktopRect
  // starting at 1920 and screenArea at 0, a left edge of 2000 gives 0 + (2000 - 1920) = 80.
  int x = d.screenArea.left + (r.left - d.desktopRect.left);
  int y = d.screenArea.top + (r.top - d.desktopRect.top);
  // The recorded size is left alone here; the ConfigureNotify that follows updates it and queues
  // WM_SIZE.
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

// The rectangle is ignored: a window is invalid as a whole, and several calls before a paint lead
// to one WM_PAINT.
void LinuxSaverOs::InvalidateRect(gfx::WindowHandle window, const os::Rect*) {
  if (SaverWindow* w = Find(window)) w->invalid = !w->destroyed;
}

// Paints at once, ahead of queued messages. The flag is cleared before the dispatch, so a handler
// that invalidates the window again gets a further paint instead of losing it.
void LinuxSaverOs::UpdateWindow(gfx::WindowHandle window) {
  SaverWindow* w = Find(window);
  if (w && w->invalid && !w->destroyed) {
    w->invalid = false;
    Dispatch({window, os::WM::PAINT, 0, 0});
  }
}

// Setting an id again replaces its timer, as in Windows. A period of 0 becomes 1 ms; otherwise the
// timer would be due at each look.
void LinuxSaverOs::SetTimer(gfx::WindowHandle window, uint32_t id, uint32_t ms) {
  KillTimer(window, id);
  timers_.push_back({window, id, std::max(ms, 1u), NowMs() + std::max(ms, 1u)});
}

void LinuxSaverOs::KillTimer(gfx::WindowHandle window, uint32_t id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window && t.id == id; });
}

void LinuxSaverOs::HideCursor() {
  if (!invisibleCursor_) {
    // One clear bit serves as both image and mask of the cursor, and where the mask is clear
    // nothing is drawn.
    static const char blank[1] = {0};
    Window root = DefaultRootWindow(display_);
    Pixmap p = XCreateBitmapFromData(display_, root, blank, 1, 1);
    XColor black{};
    invisibleCursor_ = XCreatePixmapCursor(display_, p, p, &black, &black, 0, 0);
    XFreePixmap(display_, p);
  }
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
        // The window is just hidden; the X window itself lasts until the destructor, so its id
        // stays valid for drawing code that still holds it.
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
        if (cursorHidden_) {
          // One flag covers the whole program, so a WM_SETCURSOR on one window brings the arrow
          // back on each owned window still alive.
          cursorHidden_ = false;
          for (auto& [id, other] : windows_)
            if (other.owned && !other.destroyed) XUndefineCursor(display_, Window(id));
        }
      }
      return 0;
    case os::WM::ERASEBKGND:
      return 1;
    default:
      return 0;
  }
}

// The caller owns the returned context until EndPaint deletes it, so each successful BeginPaint
// needs its EndPaint.
os::PaintContext* LinuxSaverOs::BeginPaint(gfx::WindowHandle window) {
  SaverWindow* w = Find(window);
  if (!w) return nullptr;
  w->invalid = false;
  // Cairo must be told the visual the window really has, so this repeats the choice made in
  // CreateXWindow.
  XVisualInfo* vi = w->config ? glXGetVisualFromFBConfig(display_, w->config) : nullptr;
  Visual* visual = vi ? vi->visual : DefaultVisual(display_, w->screen);
  if (vi) XFree(vi);
  return new CairoPaintContext(display_, window, visual, w->width, w->height,
                               w->destroyed);
}

void LinuxSaverOs::EndPaint(gfx::WindowHandle, os::PaintContext* context) {
  delete context;
  XFlush(display_);
}

// --- messages ---------------------------------------------------------------

int64_t LinuxSaverOs::NowMs() const {
  // The monotonic clock does not jump when the time of day is set, which would stall timers or
  // fire them early.
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void LinuxSaverOs::Enqueue(gfx::WindowHandle window, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) {
  queue_.push_back({window, message, wParam, lParam});
}

void LinuxSaverOs::PostMessage(gfx::WindowHandle window, uint32_t message) {
  Enqueue(window, message, 0, 0);
}

// Marks the window dead, drops its timers and sends WM_DESTROY at once. The flag is set before the
// dispatch, so a second notice, or a WM_CLOSE sent from the handler, does nothing. Messages
// already queued for the window stay queued.
void LinuxSaverOs::WindowGone(gfx::WindowHandle window) {
  SaverWindow* w = Find(window);
  if (!w || w->destroyed) return;
  w->destroyed = true;
  w->invalid = false;
  std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
  Dispatch({window, os::WM::DESTROY, 0, 0});
}

bool LinuxSaverOs::FocusIsOurs() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // The focus may be None or PointerRoot, which are not windows and have no tree to query.
  // Otherwise the walk goes up through the parents, so focus on a child of a saver window counts
  // as ours.
  for (Window f = focus; f && f != PointerRoot;) {
    if (windows_.count(gfx::WindowHandle(f))) return true;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, f, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root) break;
    f = parent;
  }
  return false;
}

// Updates the window records and queues the matching messages. WM_DESTROY is the exception:
// WindowGone dispatches it directly, so the window procedure can run while events are still being
// pumped.
void LinuxSaverOs::Translate(XEvent& e) {
  gfx::WindowHandle h = gfx::WindowHandle(e.xany.window);
  SaverWindow* w = Find(h);
  switch (e.type) {
    case Expose:
      // The server sends one Expose for each uncovered rectangle and counts down; waiting for 0
      // gives one paint for the whole series.
      if (w && !w->destroyed && e.xexpose.count == 0) w->invalid = true;
      break;
    case ConfigureNotify:
      if (w) {
        if (e.xconfigure.window != Window(h)) break;
        // ConfigureNotify comes for moves and restacking too, which must not produce a WM_SIZE.
        if (e.xconfigure.width != w->width || e.xconfigure.height != w->height) {
          w->width = e.xconfigure.width;
          w->height = e.xconfigure.height;
          Enqueue(h, os::WM::SIZE, 0, PointLParam(w->width, w->height));
        }
      } else {
        // A preview's parent changed size: its child follows.
        for (auto& [id, child] : windows_)
          if (child.parent == e.xconfigure.window && !child.destroyed)
            XResizeWindow(display_, Window(id), unsigned(std::max(1, e.xconfigure.width)),
                          unsigned(std::max(1, e.xconfigure.height)));
      }
      break;
    case DestroyNotify: {
      Window gone = e.xdestroywindow.window;
      if (Find(gfx::WindowHandle(gone))) WindowGone(gfx::WindowHandle(gone));
      // The ids are collected first because WindowGone runs the window procedure, which could
      // change windows_ during the loop.
      std::vector<gfx::WindowHandle> children;
      for (auto& [id, child] : windows_)
        if (child.parent == gone) children.push_back(id);
      for (gfx::WindowHandle c : children) WindowGone(c);
      break;
    }
    case MapNotify:
      if (w && w->focusPending) {
        w->focusPending = false;
        // X refuses the focus to a window that is not viewable, so this waits for MapNotify.
        XSetInputFocus(display_, Window(h), RevertToParent, CurrentTime);
      }
      break;
    case KeyPress: {
      if (!w || w->destroyed) break;
      // Index 0 is the key without Shift, which suits virtual keys.
      KeySym k = XLookupKeysym(&e.xkey, 0);
      bool alt = (e.xkey.state & Mod1Mask) != 0;
      // A repeat count of 1 goes in the low half, and the X keycode in bits 16 to 23, where
      // Windows has the scan code: keycode 38 gives 0x00260001.
      intptr_t lp = intptr_t(1u | (uint32_t(e.xkey.keycode & 0xFF) << 16));
      Enqueue(h, IsSystemKey(k, alt) ? os::WM::SYSKEYDOWN : os::WM::KEYDOWN,
              VirtualKeyOfKeysym(k), lp);
      break;
    }
    case ButtonPress: {
      if (!w || w->destroyed) break;
      // X numbers the middle button 2 and the right one 3. The wheel comes as buttons 4 and up,
      // which leave m at 0 and queue nothing.
      uint32_t m = e.xbutton.button == Button1   ? os::WM::LBUTTONDOWN
                   : e.xbutton.button == Button2 ? os::WM::MBUTTONDOWN
                   : e.xbutton.button == Button3 ? os::WM::RBUTTONDOWN
                                                 : 0;  // the wheel is no click
      if (m) Enqueue(h, m, 0, PointLParam(e.xbutton.x, e.xbutton.y));
      break;
    }
    case MotionNotify:
      if (!w || w->destroyed) break;
      // Windows sends WM_SETCURSOR ahead of the move. Its lParam holds the hit code 1, the client
      // area, below and the mouse message above.
      Enqueue(h, os::WM::SETCURSOR, h, intptr_t(1u | (uint32_t(os::WM::MOUSEMOVE) << 16)));
      Enqueue(h, os::WM::MOUSEMOVE, 0, PointLParam(e.xmotion.x, e.xmotion.y));
      break;
    case FocusOut:
      // WM_ACTIVATEAPP only when the focus leaves the program, not when it
      // moves between its windows or a grab comes and goes.
      if (!w || w->destroyed) break;
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
      if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
      // FocusOut does not say where the focus went, so the server is asked. A wParam of 0 means
      // that the program is being deactivated.
      if (!FocusIsOurs()) Enqueue(h, os::WM::ACTIVATEAPP, 0, 0);
      break;
    case ClientMessage:
      if (w && Atom(e.xclient.message_type) == Atom(wmProtocols_) &&
          Atom(e.xclient.data.l[0]) == Atom(wmDeleteWindow_))
        Enqueue(h, os::WM::CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void LinuxSaverOs::PumpX() {
  if (!display_) return;
  while (XPending(display_)) {
    XEvent e;
    XNextEvent(display_, &e);
    Translate(e);
  }
}

// The first device to present sets the pace, and presents of the others are not counted: two
// windows showing 60 frames each give 60, not 120.
void LinuxSaverOs::NotifyPresented(const void* device) {
  if (!pacer_) pacer_ = device;
  if (device != pacer_) return;
  ++framesPresented_;
  if (onPresent_) onPresent_(framesPresented_);
}

void LinuxSaverOs::EndSoon() { endRequested_ = true; }

// Acts once on a signal or on EndSoon; signalHandled_ then holds back repeats. With onSignal_ set,
// ending the program is left to it, otherwise a quit is posted.
void LinuxSaverOs::CheckSignal() {
  if (!(g_signalled || endRequested_) || signalHandled_) return;
  signalHandled_ = true;
  if (onSignal_)
    onSignal_();
  else
    quitPosted_ = true;
}

void LinuxSaverOs::Dispatch(const QueuedMessage& m) {
  if (procedure_)
    procedure_->WindowProc(m.window, m.message, m.wParam, m.lParam);
  else
    DefaultHandling(m.window, m.message, m.wParam, m.lParam);
}

// Picks in the order Windows uses: queued messages, quit, paint, then timers, so the later kinds
// wait until the queue has nothing that fits. A nonzero only limits the search to one window,
// though window 0 messages and quit still pass.
bool LinuxSaverOs::NextMessage(gfx::WindowHandle only, QueuedMessage* out, bool* quit) {
  *quit = false;
  for (auto it = queue_.begin(); it != queue_.end(); ++it) {
    if (only && it->window != only && it->window != 0) continue;
    *out = *it;
    queue_.erase(it);
    return true;
  }
  if (quitPosted_) {
    quitPosted_ = false;
    *quit = true;
    *out = {0, os::WM::QUIT, 0, 0};
    return true;
  }
  for (auto& [id, w] : windows_) {
    if (w.invalid && !w.destroyed && (!only || id == only)) {
      // Cleared as the message is handed out; a procedure that never validates the window would
      // otherwise get WM_PAINT without end, and timers no turn.
      w.invalid = false;
      *out = {id, os::WM::PAINT, 0, 0};
      return true;
    }
  }
  int64_t now = NowMs();
  for (Timer& t : timers_) {
    if (t.due <= now && (!only || t.window == only)) {
      // The next time counts from now, not from the missed one, so a late timer does not fire in a
      // burst: with a period of 100, due at 1000 and served at 1350, it is next due at 1450.
      t.due = now + t.period;
      *out = {t.window, os::WM::TIMER, t.id, 0};
      return true;
    }
  }
  return false;
}

bool LinuxSaverOs::PeekAndDispatch(bool* quit) {
  // The signal check comes first, so that a quit it posts can be picked in this same call.
  CheckSignal();
  PumpX();
  QueuedMessage m;
  bool q = false;
  if (!NextMessage(0, &m, &q)) {
    if (quit) *quit = false;
    return false;
  }
  if (quit) *quit = q;
  if (!q) Dispatch(m);
  return true;
}

void LinuxSaverOs::WaitForEvents(int64_t timeoutMs) {
  // Xlib may already have read events into its own queue, where poll on the socket would not see
  // them. XPending also flushes waiting requests.
  if (!display_ || XPending(display_)) return;
  pollfd p{ConnectionNumber(display_), POLLIN, 0};
  // A negative timeout would make poll wait without limit, so it is raised to 0; the cap of 50 ms
  // makes callers look at their other conditions again soon.
  poll(&p, 1, int(std::max<int64_t>(0, std::min<int64_t>(timeoutMs, 50))));
}

// Blocks until one message for the window has been dispatched and returns true. False means quit,
// or that the window is unknown or destroyed.
bool LinuxSaverOs::GetAndDispatch(gfx::WindowHandle window) {
  // A signal waits for the frame loop (PeekAndDispatch): ending before the
  // devices exist would leave the ones made afterwards unreleased.
  for (;;) {
    PumpX();
    QueuedMessage m;
    bool q = false;
    if (NextMessage(window, &m, &q)) {
      if (q) return false;
      Dispatch(m);
      return true;
    }
    const SaverWindow* w = Find(window);
    if (!w || w->destroyed) {
      // GetMessage on a window that no longer exists fails.
      return false;
    }
    int64_t wait = 50;
    int64_t now = NowMs();
    for (const Timer& t : timers_) wait = std::min(wait, t.due - now);
    WaitForEvents(wait);
  }
}

// Flushes first, so that requests do not sit in Xlib's buffer during the sleep. nanosleep writes
// the remaining time back into t, so an interrupted sleep goes on with the rest, unless SIGTERM or
// SIGINT set the flag.
void LinuxSaverOs::Sleep(uint32_t milliseconds) {
  if (display_) XFlush(display_);
  timespec t{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR && !g_signalled) {
  }
}

gfx::Graphics* LinuxSaverOs::Direct3DCreate8(uint32_t sdkVersion) {
  return GlGraphics::Create(this);
}

}  // namespace linuxos
