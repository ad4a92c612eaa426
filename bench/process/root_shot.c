/* One screenshot of the whole X screen in a single GetImage request, which
 * the server answers at one moment: ImageMagick's import can take a while on
 * a loaded machine and so catch two windows at different moments.
 * usage: root_shot OUT.ppm   (on $DISPLAY; 24-bit TrueColor screens) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: root_shot OUT.ppm\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "root_shot: no display\n");
    return 1;
  }
  Window root = DefaultRootWindow(d);
  XWindowAttributes a;
  XGetWindowAttributes(d, root, &a);
  XImage* im = XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
  FILE* f = fopen(argv[1], "wb");
  if (!im || !f) {
    fprintf(stderr, "root_shot: no image or cannot write %s\n", argv[1]);
    return 1;
  }
  fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      unsigned long p = XGetPixel(im, x, y);
      unsigned char rgb[3] = {(unsigned char)((p & im->red_mask) >> 16),
                              (unsigned char)((p & im->green_mask) >> 8),
                              (unsigned char)(p & im->blue_mask)};
      fwrite(rgb, 1, 3, f);
    }
  fclose(f);
  XDestroyImage(im);
  XCloseDisplay(d);
  return 0;
}
