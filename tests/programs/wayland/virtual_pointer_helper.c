/* Moves a virtual pointer (wlr-virtual-pointer) on $WAYLAND_DISPLAY, as a
 * user's mouse would: the compositor sends the motion to the surface under it.
 *   marevia-test-pointer WIDTH HEIGHT X,Y|click ...
 *   marevia-test-pointer WIDTH HEIGHT -     the same, one a line from stdin
 * WIDTH x HEIGHT is the layout the absolute positions are on; each position
 * is one motion and one frame, sent and round-tripped before the next.
 * "click" presses and releases the left button where the pointer is. With
 * stdin the pointer stays until stdin ends: a client sees a seat's pointer
 * only while one exists, so one made and gone at once reaches nobody.
 *   marevia-test-pointer --outputs          prints how many outputs there are */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat *seat;
static struct zwlr_virtual_pointer_manager_v1 *manager;
static int outputs;

static void global(void *data, struct wl_registry *r, uint32_t name, const char *iface,
                   uint32_t version) {
  (void)data;
  if (strcmp(iface, wl_output_interface.name) == 0) ++outputs;
  if (strcmp(iface, wl_seat_interface.name) == 0 && !seat)
    seat = wl_registry_bind(r, name, &wl_seat_interface, 1);
  else if (strcmp(iface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    manager = wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
}
static void global_remove(void *data, struct wl_registry *r, uint32_t name) {
  (void)data; (void)r; (void)name;
}
static const struct wl_registry_listener listener = {global, global_remove};

static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--outputs") == 0) {
    struct wl_display *d = wl_display_connect(NULL);
    if (!d) return 1;
    struct wl_registry *r = wl_display_get_registry(d);
    wl_registry_add_listener(r, &listener, NULL);
    wl_display_roundtrip(d);
    printf("%d\n", outputs);
    if (seat) wl_seat_destroy(seat);
    if (manager) zwlr_virtual_pointer_manager_v1_destroy(manager);
    wl_registry_destroy(r);
    wl_display_disconnect(d);
    return 0;
  }
  if (argc < 4) {
    fprintf(stderr, "usage: %s WIDTH HEIGHT X,Y [X,Y ...] [click]\n", argv[0]);
    return 2;
  }
  struct wl_display *d = wl_display_connect(NULL);
  if (!d) {
    fprintf(stderr, "virtual pointer: no Wayland display\n");
    return 1;
  }
  struct wl_registry *r = wl_display_get_registry(d);
  wl_registry_add_listener(r, &listener, NULL);
  wl_display_roundtrip(d);
  if (!seat || !manager) {
    fprintf(stderr, "virtual pointer: the compositor has no seat or virtual pointers\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1 *p =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  uint32_t w = (uint32_t)atoi(argv[1]), h = (uint32_t)atoi(argv[2]);
  const int from_stdin = strcmp(argv[3], "-") == 0;
  char line[64];
  for (int i = 3; from_stdin || i < argc; ++i) {
    const char *arg = argv[i < argc ? i : 3];
    if (from_stdin) {
      if (!fgets(line, sizeof line, stdin)) break;
      line[strcspn(line, "\r\n")] = '\0';
      if (!*line) continue;
      arg = line;
    }
    if (strcmp(arg, "click") == 0) {
      zwlr_virtual_pointer_v1_button(p, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(p);
      zwlr_virtual_pointer_v1_button(p, now_ms(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
      unsigned x = 0, y = 0;
      if (sscanf(arg, "%u,%u", &x, &y) != 2) {
        fprintf(stderr, "virtual pointer: \"%s\" is no X,Y\n", arg);
        return 2;
      }
      zwlr_virtual_pointer_v1_motion_absolute(p, now_ms(), x, y, w, h);
    }
    zwlr_virtual_pointer_v1_frame(p);
    if (wl_display_roundtrip(d) < 0) return 1;
    if (from_stdin) {
      printf("moved\n");
      fflush(stdout);
    }
  }
  zwlr_virtual_pointer_v1_destroy(p);
  zwlr_virtual_pointer_manager_v1_destroy(manager);
  wl_seat_destroy(seat);
  wl_registry_destroy(r);
  wl_display_roundtrip(d);
  wl_display_disconnect(d);
  return 0;
}
