#include "platform/linux/gtk/font_caches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

namespace linuxos {

bool ReleaseFontCaches() {
  // No Pango font map was ever made: no text, nothing cached. Asking for the
  // default one would make it (and load fontconfig) just to drop it.
  if (!g_type_from_name("PangoCairoFcFontMap")) return true;
  PangoFontMap* map = pango_cairo_font_map_get_default();
  g_object_add_weak_pointer(G_OBJECT(map), reinterpret_cast<gpointer*>(&map));
  pango_cairo_font_map_set_default(nullptr);
  // Pango sorts and matches fonts on worker threads; a task still running
  // holds the map until its result comes back through the main context.
  for (int waited = 0; map && waited < 2000; ++waited) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    if (map) g_usleep(1000);
  }
  if (map) {
    // Still held (a live widget or layout): its fonts use Cairo's scaled
    // fonts and fontconfig's patterns, which must then stay.
    g_object_remove_weak_pointer(G_OBJECT(map), reinterpret_cast<gpointer*>(&map));
    return false;
  }
  // Both calls exist for leak checkers. Cairo's is valid only with no object
  // of its own in use: with the font map gone no font is, and what GDK keeps
  // for its display holds none (the sanitized suite runs it after GTK's
  // dialogs and message boxes).
  cairo_debug_reset_static_data();
  FcFini();
  return true;
}

}  // namespace linuxos
