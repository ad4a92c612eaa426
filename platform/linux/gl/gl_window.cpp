// SDL2 window and OpenGL 3.3 core context.
#include "platform/linux/gl/gl_window.h"

#include <SDL.h>

namespace gl {

// The caller owns the returned window. On success its context is current on the calling thread.
GlWindow* GlWindow::Create(const char* title, int clientWidth, int clientHeight, bool visible,
                           std::string* error, int depthBits) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // SDL applies these attributes when the window and context are created, so they must be set
  // before SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthBits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  SDL_Window* w = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   clientWidth, clientHeight, flags);
  if (!w) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_GLContext c = SDL_GL_CreateContext(w);
  if (!c) {
    if (error) *error = SDL_GetError();
    // The window exists by now but no GlWindow owns it yet, so it has to be destroyed here.
    SDL_DestroyWindow(w);
    return nullptr;
  }
  // The swap interval and the attribute queries below act on the current context.
  SDL_GL_MakeCurrent(w, c);
  // Windowed Direct3D presents with the vertical retrace (COPY_VSYNC).
  SDL_GL_SetSwapInterval(1);
  auto* g = new GlWindow();
  g->window_ = w;
  g->context_ = c;
  int r = 0, gr = 0, b = 0;
  // The driver may grant more depth bits than requested, so the actual number is read back for
  // CanDrawDirectly.
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &g->depthBits_);
  SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &r);
  SDL_GL_GetAttribute(SDL_GL_GREEN_SIZE, &gr);
  SDL_GL_GetAttribute(SDL_GL_BLUE_SIZE, &b);
  if (r != 8 || gr != 8 || b != 8) g->depthBits_ = -1;  // never drawn into directly
  return g;
}

// The context goes first, while its window still exists.
GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

uint32_t GlWindow::WindowId() const { return SDL_GetWindowID(window_); }

void GlWindow::DrawableSize(int* width, int* height) {
  SDL_GL_GetDrawableSize(window_, width, height);
}

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

// Requires an exact match of depth bits and pixel size. A depthBits_ of 0 or -1 always fails,
// which sends drawing offscreen.
bool GlWindow::CanDrawDirectly(uint32_t width, uint32_t height, gfx::Format depthFormat) {
  int w = 0, h = 0;
  DrawableSize(&w, &h);
  return depthBits_ > 0 && gl::DepthBits(depthFormat) == depthBits_ && uint32_t(w) == width &&
         uint32_t(h) == height;
}

void GlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_)); }

}  // namespace gl
