// The sanitized saver's own leak rules, for the blocks third-party libraries
// lose that no call of ours can release, so that it exits cleanly wherever it
// runs and not only under the tests' suppression file. Linked into the
// program alone: the test programs keep the narrower tests/lsan.supp, and
// tests/platform/linux/leak_check shows that Cairo objects of ours are still reported there.
//
// libdbus: the session-bus connection SDL_Init opens keeps its read buffer
// to the end. libcairo: Cairo 1.16 caches the solid-colour source (an XRender
// solid fill, 360 bytes) with which it draws text onto an X window on its
// record of the display and frees the record at XCloseDisplay without it:
// the error box draws text onto the saver's window. Neither library has
// frame pointers, so only the library can be named.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libcairo.so.2\n";
}
#endif
