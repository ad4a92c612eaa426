// SDL2 window and OpenGL 3.3 core context.
#include "platform/linux/gl_window.h"

#include <SDL.h>

namespace gl {

// Returns null on failure, with SDL's message in *error if error is given. On success the caller
// owns the object and the new context is current on the calling thread.
GlWindow* GlWindow::Create(const char* title, int clientWidth, int clientHeight, bool visible,
                           std::string* error) {
  // SDL_WasInit comes first, so a video subsystem started elsewhere is reused; its shutdown is not
  // handled here.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  // SDL reads these attributes when it creates the window and context, so they must be set before
  // both calls.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // The device renders into its own target with depth; the window only shows it.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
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
    // The message is copied before the window is destroyed, since a later SDL call may replace it.
    if (error) *error = SDL_GetError();
    SDL_DestroyWindow(w);
    return nullptr;
  }
  SDL_GL_MakeCurrent(w, c);
  // Windowed Direct3D presents with the vertical retrace (COPY_VSYNC).
  SDL_GL_SetSwapInterval(1);
  auto* g = new GlWindow();
  g->window_ = w;
  g->context_ = c;
  return g;
}

// The context goes before the window it was created for.
GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  if (window_) SDL_DestroyWindow(window_);
}

uint32_t GlWindow::WindowId() const { return SDL_GetWindowID(window_); }

void GlWindow::DrawableSize(int* width, int* height) {
  SDL_GL_GetDrawableSize(window_, width, height);
}

void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }

}  // namespace gl
