// The test window as a user meets it: "marevia /t" opens a 600 x 400 client
// area titled "Marevia 3D Screensaver", keeps running through input, and
// ends with exit code 0 when the window is closed.
#include <gtest/gtest.h>
// After gtest: Xlib's None and Bool macros would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

extern char** environ;

namespace {

Window FindByName(Display* d, Window w, const char* name) {
  char* title = nullptr;
  if (XFetchName(d, w, &title) && title) {
    bool match = std::strcmp(title, name) == 0;
    XFree(title);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = FindByName(d, children[i], name);
    if (children) XFree(children);
  }
  return found;
}

// Waits up to the timeout for the child; true with its status when it ended.
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int* status) {
  auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

TEST(TestWindow, OpensTitledSizedAndEndsWhenClosed) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr) << "no X display: run under xvfb-run";
  char program[] = MAREVIA_BINARY;
  char mode[] = "/t";
  char* argv[] = {program, mode, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program, nullptr, nullptr, argv, environ), 0);

  // A loaded machine can take many seconds to start llvmpipe and map it.
  Window w = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!w && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    w = FindByName(d, DefaultRootWindow(d), "Marevia 3D Screensaver");
  }
  if (!w) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    FAIL() << "no window titled \"Marevia 3D Screensaver\" appeared";
  }
  XWindowAttributes a;
  XGetWindowAttributes(d, w, &a);
  EXPECT_EQ(a.width, 600);
  EXPECT_EQ(a.height, 400);

  // Input does not end the Test mode: a key press and a click reach the window.
  // The key press carries a real key code: Xlib's input method takes key
  // code 0 for a string it committed itself and reads state this client
  // never set up.
  for (int type : {KeyPress, ButtonPress}) {
    XEvent e{};
    e.type = type;
    e.xany.window = w;
    if (type == KeyPress) {
      e.xkey.root = DefaultRootWindow(d);
      e.xkey.same_screen = True;
      e.xkey.keycode = XKeysymToKeycode(d, XK_space);
    }
    XSendEvent(d, w, False, type == KeyPress ? KeyPressMask : ButtonPressMask, &e);
  }
  XFlush(d);
  int status = 0;
  EXPECT_FALSE(WaitFor(pid, std::chrono::milliseconds(400), &status));

  // What the window manager sends when the user closes the window.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = w;
  close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &close);
  XFlush(d);
  bool ended = WaitFor(pid, std::chrono::seconds(60), &status);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  XCloseDisplay(d);
  ASSERT_TRUE(ended) << "the program kept running after its window was closed";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
