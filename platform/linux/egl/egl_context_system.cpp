// EGL contexts on the Wayland saver's surfaces.
#include "platform/linux/egl/egl_context_system.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <time.h>

#include <cstdio>

#include "platform/linux/wayland/wayland_saver_os.h"

namespace linuxos {

namespace {

// The monotonic clock keeps the pacing in Swap steady when the wall clock is set; 2 s and
// 500,000,000 ns give 2,500,000.
int64_t NowUs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// The refresh the pacing device keeps when the output names none.
constexpr int64_t kFrameUs = 16667;

}  // namespace

// A failed step returns early and leaves display_ or config_ null, which the other methods test
// before they use EGL.
EglContextSystem::EglContextSystem(WaylandSaverOs* os) : os_(os) {
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay d = getPlatformDisplay
                     ? getPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, os->Display(), nullptr)
                     : eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(os->Display()));
  EGLint major = 0, minor = 0;
  // EGL starts each thread on OpenGL ES, so without eglBindAPI CreateContext would not get a
  // desktop GL context.
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor) || !eglBindAPI(EGL_OPENGL_API))
    return;
  display_ = d;
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE,
                               EGL_OPENGL_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                               EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig list[64];
  EGLint n = 0;
  if (!eglChooseConfig(d, attributes, list, 64, &n) || n <= 0) return;
  config_ = list[0];
  // The saver's first depth choice, 16 bits, lets the device draw directly.
  for (EGLint i = 0; i < n; ++i) {
    EGLint depth = 0, stencil = 0, alpha = 0;
    eglGetConfigAttrib(d, list[i], EGL_DEPTH_SIZE, &depth);
    eglGetConfigAttrib(d, list[i], EGL_STENCIL_SIZE, &stencil);
    eglGetConfigAttrib(d, list[i], EGL_ALPHA_SIZE, &alpha);
    // The sizes asked of EGL are minimums, so an exact match has to be searched for; list[0] stays
    // when none of the listed configurations fits.
    if (depth == 16 && stencil == 0 && alpha == 0) {
      config_ = list[i];
      break;
    }
  }
  EGLint depth = 0;
  eglGetConfigAttrib(d, config_, EGL_DEPTH_SIZE, &depth);
  depthBits_ = depth;
}

EglContextSystem::~EglContextSystem() {
  if (!display_) return;
  // Released first, because eglTerminate only marks a context or surface that is still current for
  // later deletion.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglTerminate(display_);
}

const std::vector<DisplayRecord>& EglContextSystem::Displays() const { return os_->Displays(); }

// Makes the surface on first use and keeps it in the slot the draw target points to, so later
// calls return the same one until ForgetSurface clears that slot.
void* EglContextSystem::SurfaceOf(gfx::WindowHandle window) {
  WaylandSaverOs::DrawTarget t;
  if (!display_ || !os_->Target(window, &t) || !t.alive || !t.eglWindow) return nullptr;
  if (!*t.eglSurface) {
    EGLSurface s = eglCreateWindowSurface(display_, config_,
                                          reinterpret_cast<EGLNativeWindowType>(t.eglWindow),
                                          nullptr);
    if (s == EGL_NO_SURFACE) return nullptr;
    *t.eglSurface = s;
  }
  return *t.eglSurface;
}

void EglContextSystem::ForgetSurface(void** eglSurface) {
  if (!display_ || !eglSurface || !*eglSurface) return;
  // A current surface would outlive eglDestroySurface, so it is unbound first while the context
  // stays current.
  if (eglGetCurrentSurface(EGL_DRAW) == *eglSurface)
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, eglGetCurrentContext());
  eglDestroySurface(display_, *eglSurface);
  *eglSurface = nullptr;
}

// False means the window is unknown and the outputs are untouched; a known window without a
// display is reported as not alive.
bool EglContextSystem::WindowState(gfx::WindowHandle window, int* width, int* height,
                                   bool* alive) {
  WaylandSaverOs::DrawTarget t;
  if (!os_->Target(window, &t)) return false;
  *width = t.width;
  *height = t.height;
  *alive = t.alive && display_;
  return true;
}

void* EglContextSystem::CreateContext(gfx::WindowHandle) {
  if (!display_ || !config_) return nullptr;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext c = eglCreateContext(display_, config_, EGL_NO_CONTEXT, attributes);
  return c == EGL_NO_CONTEXT ? nullptr : c;
}

// A null context releases the current one, and window 0 binds the context without a surface. If a
// window's surface cannot be made, the current binding stays.
bool EglContextSystem::MakeCurrent(gfx::WindowHandle window, void* context) {
  if (!display_) return false;
  if (!context) return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  EGLSurface s = window ? SurfaceOf(window) : EGL_NO_SURFACE;
  if (window && !s) return false;
  return eglMakeCurrent(display_, s, s, context) == EGL_TRUE;
}

void EglContextSystem::DestroyContext(void* context) {
  if (display_ && context) eglDestroyContext(display_, context);
}

void EglContextSystem::Swap(gfx::WindowHandle window) {
  EGLSurface s = SurfaceOf(window);
  if (!s) return;
  eglSwapBuffers(display_, s);
  // Only one window waits, so the delays of several windows do not add up within a frame.
  if (window != pacing_) return;
  int64_t frameUs = kFrameUs;
  for (const DisplayRecord& d : os_->Displays())
    if (d.desktopMode.RefreshRate >= 20) {
      frameUs = 1000000 / d.desktopMode.RefreshRate;
      break;
    }
  const int64_t now = NowUs();
  const int64_t wait = lastPacedSwapUs_ + frameUs - now;
  // With the last mark at 1,000,000, a frame of 16,666 and now at 1,010,000, it sleeps 6,666 and
  // moves the mark to 1,016,666, not to the wake-up time, so oversleeping does not accumulate. At
  // 1,020,000 the wait is negative and the pacing restarts from now, as on the first swap.
  if (wait > 0 && wait <= frameUs) {
    timespec t{time_t(wait / 1000000), long(wait % 1000000) * 1000L};
    nanosleep(&t, nullptr);
    lastPacedSwapUs_ += frameUs;
  } else {
    lastPacedSwapUs_ = now;
  }
}

void EglContextSystem::SetSwapInterval(gfx::WindowHandle window, int interval) {
  if (!display_) return;
  eglSwapInterval(display_, 0);
  // The last window to ask for a positive interval sets the pace; 0 leaves the earlier choice in
  // place.
  if (interval > 0) pacing_ = window;
}

bool EglContextSystem::FramebufferHas(gfx::WindowHandle window, int depthBits) {
  WaylandSaverOs::DrawTarget t;
  return display_ && os_->Target(window, &t) && depthBits_ == depthBits;
}

}  // namespace linuxos
