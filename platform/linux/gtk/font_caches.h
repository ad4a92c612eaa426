// The caches fontconfig, Pango and Cairo keep for the whole process once a
// text has been measured: the fontconfig configuration and its patterns,
// Pango's default font map, Cairo's scaled fonts and, through them, Cairo's
// record of an X display it drew on. A leak checker sees some of them as
// lost at exit; releasing them lets it report only what is ours.
#pragma once

namespace linuxos {

// Drops Pango's default font map of the calling thread and, once none of its
// fonts is left (no GTK window still holds one), Cairo's static caches and
// fontconfig's configuration. Call it before closing an X display Cairo drew
// on: Cairo's record of the display goes with its fonts, and is left behind
// when the display is closed first. Safe to call again; a later text brings
// the caches back. True when nothing of them is left.
bool ReleaseFontCaches();

// Builds that check for leaks at exit (the sanitizer build). Elsewhere the
// caches simply go with the process, at no cost.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kReleaseFontCachesAtExit = true;
#else
inline constexpr bool kReleaseFontCachesAtExit = false;
#endif

}  // namespace linuxos
