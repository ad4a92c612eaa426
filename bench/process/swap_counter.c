/* Preloaded into a GL program (LD_PRELOAD) to count its presented frames:
 * every eglSwapBuffers / glXSwapBuffers call is one. The figures live in a
 * shared mapping of the file named by SWAP_COUNTER_OUT, rewritten at each
 * swap, so they survive the program being ended by a signal.
 * Written line: "frames=N first_ms=F last_ms=L" where the times are
 * milliseconds since the process started (from /proc/self/stat). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

enum { kSize = 128 };
static char* g_out;
static unsigned long g_frames;
static double g_start_ms = -1, g_first_ms = -1;

static double BootMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_BOOTTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Process start in CLOCK_BOOTTIME milliseconds (clock-tick resolution). */
static double StartMs(void) {
  char buf[4096];
  int fd = open("/proc/self/stat", O_RDONLY);
  if (fd < 0) return BootMs();
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return BootMs();
  buf[n] = 0;
  char* p = strrchr(buf, ')');
  if (!p) return BootMs();
  /* Field 22 (starttime); p points at the end of field 2. */
  int field = 2;
  unsigned long long start = 0;
  for (char* tok = strtok(p + 1, " "); tok; tok = strtok(NULL, " "))
    if (++field == 22) {
      start = strtoull(tok, NULL, 10);
      break;
    }
  return start * 1e3 / (double)sysconf(_SC_CLK_TCK);
}

__attribute__((constructor)) static void Init(void) {
  const char* path = getenv("SWAP_COUNTER_OUT");
  /* Children (none expected) must not share the counter. */
  unsetenv("LD_PRELOAD");
  if (!path) return;
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  if (ftruncate(fd, kSize) == 0) {
    void* m = mmap(NULL, kSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m != MAP_FAILED) g_out = m;
  }
  close(fd);
  g_start_ms = StartMs();
}

static void Count(void) {
  double now = BootMs() - g_start_ms;
  if (++g_frames == 1) g_first_ms = now;
  if (!g_out) return;
  char line[kSize];
  int n = snprintf(line, sizeof line, "frames=%lu first_ms=%.1f last_ms=%.1f\n", g_frames,
                   g_first_ms, now);
  if (n > 0 && n < kSize) {
    memset(g_out, ' ', kSize);
    memcpy(g_out, line, (size_t)n);
  }
}

typedef unsigned (*EglSwap)(void*, void*);
unsigned eglSwapBuffers(void* display, void* surface) {
  static EglSwap real;
  if (!real) real = (EglSwap)dlsym(RTLD_NEXT, "eglSwapBuffers");
  unsigned r = real ? real(display, surface) : 0;
  Count();
  return r;
}

typedef void (*GlxSwap)(void*, unsigned long);
void glXSwapBuffers(void* display, unsigned long drawable) {
  static GlxSwap real;
  if (!real) real = (GlxSwap)dlsym(RTLD_NEXT, "glXSwapBuffers");
  if (real) real(display, drawable);
  Count();
}
