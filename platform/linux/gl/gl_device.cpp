// The OpenGL 3.3 core implementation of gfx::Device. States are kept as
// Direct3D values and turned into GL state at each draw. This file holds the
// device's life: creation, its render target, the scene brackets, Present and
// Reset; the resources, the state translation, the program cache and the draw
// have files of their own (gl_resources.cpp, gl_state_translation.cpp,
// gl_program_cache.cpp, gl_draw.cpp).
#define GL_GLEXT_PROTOTYPES 1
#include "platform/linux/gl/gl_device.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/linux/gl/gl_device_state.h"

namespace gl {

using gfx::Format;

void ReportUnsupported(const char* what, uint32_t a, uint32_t b) {
  static std::set<std::string> seen;
  char key[160];
  std::snprintf(key, sizeof key, "%s (%u, %u)", what, a, b);
  if (!seen.insert(key).second) return;
  std::fprintf(stderr, "marevia gl: not reproduced: %s\n", key);
#ifndef NDEBUG
  assert(!"state or operation the OpenGL device does not reproduce");
#endif
}

void GlState::ReportFragmentStats() const {
  if (!statsQuery) return;
  uint64_t total = 0;
  for (const auto& [key, count] : statsFragments) total += count;
  const double scenes = statsScenes ? double(statsScenes) : 1.0;
  std::fprintf(stderr, "marevia gl: fragments per scene over %u scenes at %ux%u: total %.0f\n",
               statsScenes, width, height, double(total) / scenes);
  for (const auto& [key, count] : statsFragments) {
    const auto passed = statsPassed.find(key);
    std::fprintf(stderr, "marevia gl: fragments %s 0x%X: %.0f, passed depth %.0f\n",
                 (key & 1) ? "program" : "fvf", key, double(count) / scenes,
                 double(passed == statsPassed.end() ? 0 : passed->second) / scenes);
  }
}

bool GlState::MakeTarget(uint32_t w, uint32_t h) {
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
  const bool wasDirect = direct;
  direct = !offscreenOnly && target && target->CanDrawDirectly(w, h, depthFormat);
  if (direct != wasDirect) Touch(kTarget);
  // In the window the rows run the other way. With clip control GL mirrors
  // them itself, winding and edge rules included, so edge pixels fall as they
  // do offscreen; without it the vertex stage mirrors the position (uFlipY)
  // and the winding turns.
  shaderFlip = direct && !clipControl;
  if (clipControl) glClipControl(direct ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_ZERO_TO_ONE);
  glFrontFace(shaderFlip ? GL_CW : GL_CCW);
  if (direct) {
    glDeleteRenderbuffers(1, &colour);
    glDeleteRenderbuffers(1, &depth);
    glDeleteFramebuffers(1, &fbo);
    fbo = colour = depth = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    width = w;
    height = h;
    glViewport(0, 0, GLsizei(w), GLsizei(h));
    Touch(kTarget);
    return true;
  }
  if (!fbo) glGenFramebuffers(1, &fbo);
  if (!colour) glGenRenderbuffers(1, &colour);
  if (!depth) glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(w), GLsizei(h));
  GLenum depthInternal = GL_DEPTH_COMPONENT24;
  if (depthFormat == Format::D16 || depthFormat == Format::D16_LOCKABLE)
    depthInternal = GL_DEPTH_COMPONENT16;
  else if (depthFormat == Format::D32)
    depthInternal = GL_DEPTH_COMPONENT32;
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, depthInternal, GLsizei(w), GLsizei(h));
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width = w;
  height = h;
  glViewport(0, 0, GLsizei(w), GLsizei(h));
  Touch(kTarget);
  return true;
}

GlDevice::GlDevice() : s_(std::make_unique<GlState>()) {}

GlDevice::~GlDevice() {
  GlState& s = *s_;
  s.life->MakeCurrent();
  s.ReportFragmentStats();
  if (s.statsQuery) glDeleteQueries(1, &s.statsQuery);
  if (s.statsPassedQuery) glDeleteQueries(1, &s.statsPassedQuery);
  for (auto*& t : s.textures) gfx::SafeRelease(t);
  for (auto*& v : s.streams) gfx::SafeRelease(v);
  gfx::SafeRelease(s.indices);
  s.DeleteShaders();
  s.DropPrograms(true);
  for (auto& [key, sh] : s.fixedShaders) glDeleteShader(sh);
  for (auto& [key, sh] : s.fragmentShaders) glDeleteShader(sh);
  for (auto& [key, sm] : s.samplers) glDeleteSamplers(1, &sm);
  for (auto& [key, vao] : s.vertexArrays) glDeleteVertexArrays(1, &vao);
  glDeleteRenderbuffers(1, &s.colour);
  glDeleteRenderbuffers(1, &s.depth);
  glDeleteFramebuffers(1, &s.fbo);
  s.life->alive = false;
}

HRESULT GlDevice::Create(uint32_t width, uint32_t height, Format depthFormat,
                         PresentTarget* target, GlDevice** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version) return D3DERR_NOTAVAILABLE;
  GlDevice* d = new GlDevice();
  GlState& s = *d->s_;
  s.target = target;
  s.depthFormat = depthFormat;
  GLint major = 0, minor = 0, extensions = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
  s.clipControl = major > 4 || (major == 4 && minor >= 5);
  for (GLint i = 0; i < extensions; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
    if (!e) continue;
    if (!std::strcmp(e, "GL_ARB_clip_control")) s.clipControl = true;
    if (!std::strcmp(e, "GL_EXT_texture_compression_s3tc")) s.s3tc = true;
  }
  if (const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER)))
    s.softwareRasterizer = std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe");
  s.life->respecifyDynamic = !s.softwareRasterizer;
  if (!s.MakeTarget(width, height)) {
    d->Release();
    return D3DERR_NOTAVAILABLE;
  }
  // Registers and fixed-function inputs no vertex array feeds read (0, 0, 0, 1);
  // generated programs never read an input the layout lacks otherwise.
  for (GLuint i = 0; i < 16; ++i) glVertexAttrib4f(i, 0.0f, 0.0f, 0.0f, 1.0f);
  s.DefaultStates();
  if (const char* stats = std::getenv("MAREVIA_FRAGMENT_STATS"); stats && *stats) {
    glGenQueries(1, &s.statsQuery);
    glGenQueries(1, &s.statsPassedQuery);
  }
  *out = d;
  return S_OK;
}

void GlDevice::SetContextBinder(std::function<void()> bind) { s_->life->bind = std::move(bind); }

uint32_t GlDevice::Width() const { return s_->width; }
uint32_t GlDevice::Height() const { return s_->height; }
bool GlDevice::HasClipControl() const { return s_->clipControl; }
bool GlDevice::DrawsDirectly() const { return s_->direct; }

HRESULT GlDevice::BeginScene() {
  if (s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = true;
  ++s_->statsScenes;
  return S_OK;
}

HRESULT GlDevice::EndScene() {
  if (!s_->inScene) return D3DERR_INVALIDCALL;
  s_->inScene = false;
  return S_OK;
}

HRESULT GlDevice::Present() {
  GlState& s = *s_;
  if (!s.target) {
    glFlush();
    return S_OK;
  }
  int w = 0, h = 0;
  s.target->DrawableSize(&w, &h);
  if (s.direct) {
    s.target->Swap();
    // The window no longer has the back buffer's size: from the next frame
    // on the device draws offscreen and Present stretches the copy.
    if (uint32_t(w) != s.width || uint32_t(h) != s.height) {
      s.offscreenOnly = true;
      s.MakeTarget(s.width, s.height);
    }
    return S_OK;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, s.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Flipped: the window's default framebuffer keeps GL's bottom-up rows.
  glBlitFramebuffer(0, 0, GLint(s.width), GLint(s.height), 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                    GL_LINEAR);
  s.target->Swap();
  glBindFramebuffer(GL_FRAMEBUFFER, s.fbo);
  return S_OK;
}

HRESULT GlDevice::TestCooperativeLevel() { return S_OK; }

HRESULT GlDevice::Reset(gfx::PresentParameters* params) {
  GlState& s = *s_;
  uint32_t w = s.width, h = s.height;
  if (params) {
    if (params->BackBufferWidth) w = params->BackBufferWidth;
    if (params->BackBufferHeight) h = params->BackBufferHeight;
    if (params->EnableAutoDepthStencil) s.depthFormat = params->AutoDepthStencilFormat;
  }
  // Like Direct3D 8: states go back to their defaults and the programs are gone.
  for (auto*& t : s.textures) gfx::SafeRelease(t);
  for (auto*& v : s.streams) gfx::SafeRelease(v);
  gfx::SafeRelease(s.indices);
  s.DeleteShaders();
  s.shader = 0;
  s.DefaultStates();
  s.inScene = false;
  s.offscreenOnly = false;  // the window may have the new size
  return s.MakeTarget(w, h) ? S_OK : D3DERR_INVALIDCALL;
}

}  // namespace gl

