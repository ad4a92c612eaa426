/* A plain X window for the saver to draw into, as xscreensaver or a
 * control panel would make one (WIDTH HEIGHT [X Y], at 10, 10 unless
 * given): prints its id (0x hex) on stdout, then
 * keeps it until SIGTERM. SIGUSR1 destroys the window (the helper exits a
 * second later), as a control panel does when its preview goes away. With
 * MAREVIA_HELPER_OWNS=NAME the window also owns the selection NAME, as any
 * other client could. */
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t stop = 0, destroy = 0;
static void on_term(int s) { (void)s; stop = 1; }
static void on_usr1(int s) { (void)s; destroy = 1; }

static long now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s WIDTH HEIGHT [X Y]\n", argv[0]);
    return 2;
  }
  int w = atoi(argv[1]), h = atoi(argv[2]);
  int x = argc >= 5 ? atoi(argv[3]) : 10, y = argc >= 5 ? atoi(argv[4]) : 10;
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  signal(SIGTERM, on_term);
  signal(SIGUSR1, on_usr1);
  int s = DefaultScreen(d);
  XSetWindowAttributes a;
  a.background_pixel = 0x808080; /* grey: a window nothing drew into */
  a.override_redirect = True;
  Window win = XCreateWindow(d, RootWindow(d, s), x, y, (unsigned)w, (unsigned)h, 0,
                             CopyFromParent, InputOutput, CopyFromParent,
                             CWBackPixel | CWOverrideRedirect, &a);
  XStoreName(d, win, "marevia test host");
  XMapRaised(d, win);
  const char* owns = getenv("MAREVIA_HELPER_OWNS");
  if (owns && *owns) XSetSelectionOwner(d, XInternAtom(d, owns, False), win, CurrentTime);
  XSync(d, False);
  printf("0x%lx\n", (unsigned long)win);
  fflush(stdout);
  long start = 0;
  int destroyed = 0;
  while (!stop) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    if (!destroyed && destroy) {
      XDestroyWindow(d, win);
      XSync(d, False);
      destroyed = 1;
      start = now_ms();
    }
    if (destroyed && now_ms() - start > 1000) break;
    usleep(10000);
  }
  XCloseDisplay(d);
  return 0;
}
