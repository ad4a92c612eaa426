/* Sets RandR 1.5 monitors on the default screen, as `xrandr --setmonitor`
 * does, for tests of a desktop with several monitors on one X screen:
 *   marevia-test-monitors NAME WxH+X+Y [output|none] ...
 * The first monitor given an output replaces the server's own monitor for
 * that output ("output" = the screen's first output). */
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc < 3 || (argc - 1) % 3 != 0) {
    fprintf(stderr, "usage: %s NAME WxH+X+Y output|none ...\n", argv[0]);
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "no display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  XRRScreenResources* res = XRRGetScreenResources(d, root);
  int mmw = DisplayWidthMM(d, DefaultScreen(d)), mmh = DisplayHeightMM(d, DefaultScreen(d));
  int pw = DisplayWidth(d, DefaultScreen(d)), ph = DisplayHeight(d, DefaultScreen(d));
  for (int i = 1; i + 2 < argc; i += 3) {
    int w = 0, h = 0, x = 0, y = 0;
    if (sscanf(argv[i + 1], "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w <= 0 || h <= 0) {
      fprintf(stderr, "bad geometry %s\n", argv[i + 1]);
      return 2;
    }
    int withOutput = strcmp(argv[i + 2], "none") != 0 && res && res->noutput > 0;
    XRRMonitorInfo* m = XRRAllocateMonitor(d, withOutput ? 1 : 0);
    m->name = XInternAtom(d, argv[i], False);
    m->x = x;
    m->y = y;
    m->width = w;
    m->height = h;
    m->mwidth = pw ? w * mmw / pw : 0;
    m->mheight = ph ? h * mmh / ph : 0;
    if (withOutput) m->outputs[0] = res->outputs[0];
    XRRSetMonitor(d, root, m);
    XRRFreeMonitors(m);
  }
  if (res) XRRFreeScreenResources(res);
  XSync(d, False);
  int n = 0;
  XRRMonitorInfo* all = XRRGetMonitors(d, root, True, &n);
  for (int i = 0; i < n; ++i) {
    char* name = XGetAtomName(d, all[i].name);
    printf("%s %dx%d+%d+%d\n", name, all[i].width, all[i].height, all[i].x, all[i].y);
    XFree(name);
  }
  if (all) XRRFreeMonitors(all);
  XCloseDisplay(d);
  return 0;
}
