// LinuxSaverOs, its message side: X events translated into the Win32
// messages of the saver's window procedure (LinuxSaverBase queues and
// dispatches them), and the waits for more.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <iterator>

#include "platform/linux/x11/linux_saver_os.h"

namespace linuxos {

// Feeds the base class's message loop from the X connection. ReadPendingEvents drains the events
// and gives each to Translate, which mostly queues a Win32 message with Enqueue. Two kinds bypass
// that queue: an exposure only marks the window invalid, so that repeated ones merge into one
// paint, and a destroyed window goes to WindowGone, which calls the procedure at once. When
// nothing is due, the loop sleeps in WaitForEvents, and it finds windows to paint by walking
// windows_ through NextWindow.
uint32_t VirtualKeyOfKeysym(unsigned long k) {
  if (k >= XK_a && k <= XK_z) return uint32_t('A' + (k - XK_a));
  if (k >= XK_A && k <= XK_Z) return uint32_t('A' + (k - XK_A));
  if (k >= XK_0 && k <= XK_9) return uint32_t('0' + (k - XK_0));
  // Function keys are consecutive on both sides, so F5 gives 0x70 + 4 = 0x74.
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
    // A key without a mapping still reaches the procedure, as a key message with code 0.
    default: return 0;
  }
}

bool IsSystemKey(unsigned long k, bool altHeld) {
  return altHeld || k == XK_Alt_L || k == XK_Alt_R || k == XK_Meta_L || k == XK_Meta_R ||
         k == XK_F10;
}

// Packs x into the low word and y into the high one. Going through uint16_t keeps a negative x
// from spreading its sign bits over y: (-2, 5) becomes 0x0005FFFE.
intptr_t PointLParam(int x, int y) {
  return intptr_t(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}

// --- messages ---------------------------------------------------------------

bool LinuxSaverOs::FocusIsOurs() {
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  // The focus may sit on a descendant of a saver window, so this climbs parent by parent until it
  // meets one of ours or a child of the root. No focus and PointerRoot are not real windows and
  // end the climb.
  for (Window f = focus; f && f != PointerRoot;) {
    if (windows_.count(gfx::WindowHandle(f))) return true;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, f, &root, &parent, &children, &n)) break;
    // Only the parent is wanted, but Xlib allocates the child list on each query.
    if (children) XFree(children);
    if (parent == root) break;
    f = parent;
  }
  return false;
}

void LinuxSaverOs::Translate(XEvent& e) {
  gfx::WindowHandle h = gfx::WindowHandle(e.xany.window);
  SaverWindow* w = Find(h);
  switch (e.type) {
    case Expose:
      if (w && !w->destroyed && e.xexpose.count == 0) w->invalid = true;
      break;
    case ConfigureNotify:
      if (w) {
        if (e.xconfigure.window != Window(h)) break;
        // A mere move also arrives as ConfigureNotify; it sends no SIZE.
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
      // WindowGone runs the window procedure at once, so the handles are gathered first and no
      // iteration over windows_ is under way meanwhile.
      std::vector<gfx::WindowHandle> children;
      for (auto& [id, child] : windows_)
        if (child.parent == gone) children.push_back(id);
      for (gfx::WindowHandle c : children) WindowGone(c);
      break;
    }
    case MapNotify:
      // X refuses the focus to a window that is not viewable, so the request waits for the mapping
      // and is made once.
      if (w && w->focusPending) {
        w->focusPending = false;
        XSetInputFocus(display_, Window(h), RevertToParent, CurrentTime);
      }
      break;
    case KeyPress: {
      if (!w || w->destroyed) break;
      // Index 0 is the unshifted symbol, so Shift does not change which key is reported.
      KeySym k = XLookupKeysym(&e.xkey, 0);
      bool alt = (e.xkey.state & Mod1Mask) != 0;
      // Repeat count 1 in the low word, the X keycode above it: keycode 38 gives 0x00260001.
      intptr_t lp = intptr_t(1u | (uint32_t(e.xkey.keycode & 0xFF) << 16));
      Enqueue(h, IsSystemKey(k, alt) ? os::WM::SYSKEYDOWN : os::WM::KEYDOWN,
              VirtualKeyOfKeysym(k), lp);
      break;
    }
    case ButtonPress: {
      if (!w || w->destroyed) break;
      uint32_t m = e.xbutton.button == Button1   ? os::WM::LBUTTONDOWN
                   : e.xbutton.button == Button2 ? os::WM::MBUTTONDOWN
                   : e.xbutton.button == Button3 ? os::WM::RBUTTONDOWN
                                                 : 0;  // the wheel is no click
      if (m) Enqueue(h, m, 0, PointLParam(e.xbutton.x, e.xbutton.y));
      break;
    }
    case MotionNotify:
      if (!w || w->destroyed) break;
      // Comes before the move, as in Win32. If it reaches DefaultHandling, a hidden cursor is
      // shown again.
      Enqueue(h, os::WM::SETCURSOR, h, intptr_t(1u | (uint32_t(os::WM::MOUSEMOVE) << 16)));
      Enqueue(h, os::WM::MOUSEMOVE, 0, PointLParam(e.xmotion.x, e.xmotion.y));
      break;
    case FocusOut:
      // WM_ACTIVATEAPP only when the focus leaves the program, not when it
      // moves between its windows or a grab comes and goes.
      if (!w || w->destroyed) break;
      if (e.xfocus.mode == NotifyGrab || e.xfocus.mode == NotifyUngrab) break;
      if (e.xfocus.detail == NotifyInferior || e.xfocus.detail == NotifyPointer) break;
      // The event names only the window that lost the focus, so the server is asked where it is
      // now.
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

void LinuxSaverOs::ReadPendingEvents() {
  if (!display_) return;
  while (XPending(display_)) {
    XEvent e;
    XNextEvent(display_, &e);
    Translate(e);
  }
}

void LinuxSaverOs::WaitForEvents(int64_t timeoutMs) {
  // Events Xlib has already read no longer show on the socket, and poll would sleep despite them.
  // XPending also flushes buffered requests before the wait.
  if (!display_ || XPending(display_)) return;
  pollfd p{ConnectionNumber(display_), POLLIN, 0};
  // A negative timeout would make poll wait without end, so -1 becomes 0; 200 becomes 50, which
  // lets the caller look again soon.
  poll(&p, 1, int(std::max<int64_t>(0, std::min<int64_t>(timeoutMs, 50))));
}

void LinuxSaverOs::Flush() {
  if (display_) XFlush(display_);
}

gfx::WindowHandle LinuxSaverOs::NextWindow(gfx::WindowHandle after) {
  // Searches for a strictly greater handle, so `after` need not be in the map. With windows 5 and
  // 9, 0 gives 5, 5 gives 9 and 9 gives 0.
  auto it = windows_.upper_bound(after);
  return it == windows_.end() ? 0 : it->first;
}

}  // namespace linuxos
