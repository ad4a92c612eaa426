/* Splits the X screen into COUNT monitors side by side (RandR virtual
 * monitors, as `xrandr --setmonitor` makes them), so that a daemon that
 * asks the server for its monitors sees several on one Xvfb screen.
 * usage: marevia-split-monitors COUNT; prints the monitors it made. */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  int count = argc > 1 ? atoi(argv[1]) : 2;
  Display* d = XOpenDisplay(NULL);
  if (!d || count < 1) return 1;
  Window root = DefaultRootWindow(d);
  int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
  int mw = DisplayWidthMM(d, DefaultScreen(d)), mh = DisplayHeightMM(d, DefaultScreen(d));
  /* The screen's own monitor (its output) becomes the first of them. */
  int existing = 0;
  XRRMonitorInfo* old = XRRGetMonitors(d, root, False, &existing);
  for (int i = 0; i < count; ++i) {
    char name[32];
    snprintf(name, sizeof name, "marevia-%d", i);
    int outputs = i == 0 && existing > 0 ? old[0].noutput : 0;
    XRRMonitorInfo* m = XRRAllocateMonitor(d, outputs);
    for (int o = 0; o < outputs; ++o) m->outputs[o] = old[0].outputs[o];
    m->name = XInternAtom(d, name, False);
    m->primary = i == 0;
    m->x = w / count * i;
    m->y = 0;
    m->width = w / count;
    m->height = h;
    m->mwidth = mw / count;
    m->mheight = mh;
    XRRSetMonitor(d, root, m);
    printf("%s %dx%d+%d+%d\n", name, m->width, m->height, m->x, m->y);
    XFree(m);
  }
  if (old) XRRFreeMonitors(old);
  XSync(d, False);
  int n = 0;
  XRRMonitorInfo* got = XRRGetMonitors(d, root, True, &n);
  XRRFreeMonitors(got);
  XCloseDisplay(d);
  return n == count ? 0 : 2;
}
