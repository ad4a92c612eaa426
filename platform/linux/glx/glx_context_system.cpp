// GLX contexts on the X11 saver's windows.
#include "platform/linux/glx/glx_context_system.h"

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>

#include "platform/linux/x11/linux_saver_os.h"

namespace linuxos {

namespace {

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned);

// The address is looked up on the first call and kept in a static, so later calls cost nothing.
// Callers test the result for null before using it.
CreateContextAttribs CreateContextAttribsFn() {
  static auto f = reinterpret_cast<CreateContextAttribs>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
  return f;
}

// Makes a 3.3 core context that shares no objects with another, or returns null when the entry
// point or the configuration is missing.
GLXContext CreateCoreContext(Display* d, GLXFBConfig config) {
  CreateContextAttribs create = CreateContextAttribsFn();
  if (!create || !config) return nullptr;
  const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                            GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None};
  // X errors arrive asynchronously. This sync brings in those of earlier requests so that the next
  // line can drop them; otherwise an old error would be blamed on the creation below.
  XSync(d, False);
  LinuxSaverOs::TakeXErrors();
  GLXContext c = create(d, config, nullptr, True, attributes);
  XSync(d, False);
  // The sync above has made the server answer, so a refusal is known by now. The call can return a
  // handle even then, and that handle is destroyed rather than passed on.
  if (LinuxSaverOs::TakeXErrors() && c) {
    glXDestroyContext(d, c);
    return nullptr;
  }
  return c;
}

// Current with no window: for the probe, and for releasing a device whose
// window has gone. GLX allows it for 3.0 and later contexts.
bool MakeCurrentWithoutWindow(Display* d, GLXContext c) {
  return glXMakeContextCurrent(d, None, None, c) == True;
}

// The EXT call names its drawable, while the MESA one acts on the current context, so a context
// must be current for it.
void SetGlxSwapInterval(Display* d, GLXDrawable drawable, int interval) {
  static auto ext = reinterpret_cast<SwapIntervalExt>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
  static auto mesa = reinterpret_cast<SwapIntervalMesa>(
      glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
  // A non-null address does not prove support, so the extension string decides as well. With
  // neither extension the interval stays as it was.
  const char* extensions = glXQueryExtensionsString(d, DefaultScreen(d));
  if (ext && extensions && std::strstr(extensions, "GLX_EXT_swap_control"))
    ext(d, drawable, interval);
  else if (mesa && extensions && std::strstr(extensions, "GLX_MESA_swap_control"))
    mesa(unsigned(interval));
}

}  // namespace

const std::vector<DisplayRecord>& GlxContextSystem::Displays() const { return os_->Displays(); }

// On false the outputs are left unwritten. A window without a framebuffer configuration counts as
// not alive.
bool GlxContextSystem::WindowState(gfx::WindowHandle window, int* width, int* height,
                                   bool* alive) {
  LinuxSaverOs::DrawTarget t;
  if (!os_->Target(window, &t)) return false;
  *width = t.width;
  *height = t.height;
  *alive = t.alive && t.config;
  return true;
}

// Without a window the context takes the configuration of the first display's screen. An unknown
// window leaves config null, which ends in a null context.
void* GlxContextSystem::CreateContext(gfx::WindowHandle window) {
  if (!os_->XDisplay() || os_->Displays().empty()) return nullptr;
  GLXFBConfig config = nullptr;
  LinuxSaverOs::DrawTarget t;
  if (!window)
    config = os_->ConfigForScreen(os_->Displays()[0].screen);
  else if (os_->Target(window, &t))
    config = t.config;
  return CreateCoreContext(os_->XDisplay(), config);
}

// Mirrors the windowless case of CreateContext: that context suits a window only on the same
// screen with the very same configuration handle.
bool GlxContextSystem::ProbeContextFits(gfx::WindowHandle window) {
  LinuxSaverOs::DrawTarget t;
  if (!os_->Target(window, &t) || os_->Displays().empty()) return false;
  const int screen = os_->Displays()[0].screen;
  return t.screen == screen && t.config == os_->ConfigForScreen(screen);
}

// A null context releases the current one, whatever the window.
bool GlxContextSystem::MakeCurrent(gfx::WindowHandle window, void* context) {
  Display* d = os_->XDisplay();
  auto c = static_cast<GLXContext>(context);
  if (!c) return glXMakeContextCurrent(d, None, None, nullptr) == True;
  if (!window) return MakeCurrentWithoutWindow(d, c);
  return glXMakeContextCurrent(d, GLXDrawable(window), GLXDrawable(window), c) == True;
}

void GlxContextSystem::DestroyContext(void* context) {
  if (context) glXDestroyContext(os_->XDisplay(), static_cast<GLXContext>(context));
}

void GlxContextSystem::Swap(gfx::WindowHandle window) {
  glXSwapBuffers(os_->XDisplay(), GLXDrawable(window));
}

bool GlxContextSystem::StillThere(gfx::WindowHandle window) {
  return !os_->ForeignWindowGone(window);
}

void GlxContextSystem::SetSwapInterval(gfx::WindowHandle window, int interval) {
  SetGlxSwapInterval(os_->XDisplay(), GLXDrawable(window), interval);
}

bool GlxContextSystem::FramebufferHas(gfx::WindowHandle window, int depthBits) {
  LinuxSaverOs::DrawTarget t;
  if (!os_->Target(window, &t) || !t.config) return false;
  // A failed query gives -1, which matches neither True nor 8.
  auto attribute = [&](int which) {
    int v = -1;
    return glXGetFBConfigAttrib(os_->XDisplay(), t.config, which, &v) == Success ? v : -1;
  };
  // Depth must match exactly: a 24-bit buffer fails a request for 16.
  return attribute(GLX_DOUBLEBUFFER) == True && attribute(GLX_RED_SIZE) == 8 &&
         attribute(GLX_GREEN_SIZE) == 8 && attribute(GLX_BLUE_SIZE) == 8 &&
         attribute(GLX_DEPTH_SIZE) == depthBits;
}

}  // namespace linuxos
