// GlDevice: the gfx::Device seam on OpenGL 3.3 core, reproducing the
// Direct3D 8 behaviour the passes rely on (pixel centres, depth range,
// clockwise front faces, stage-0 operations, fixed-function lighting and fog
// of the water, vertex programs translated to GLSL). Pairs with gl_window.h,
// which makes the SDL window and its context current before a device exists.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/device.h"

namespace gl {

struct GlState;  // everything that touches GL lives behind this

// The depth bits a framebuffer needs to hold a depth format as the device
// keeps it; -1 for a format it never draws into a window with.
inline int DepthBits(gfx::Format f) {
  return f == gfx::Format::D16     ? 16
         : f == gfx::Format::D24X8 ? 24
         : f == gfx::Format::D32   ? 32
                                   : -1;
}

// Where Present shows the back buffer: the window's default framebuffer.
class PresentTarget {
 public:
  virtual ~PresentTarget() = default;
  virtual void DrawableSize(int* width, int* height) = 0;
  virtual void Swap() = 0;
  // True when the device may draw into the window's framebuffer itself: it
  // has this size, 8-bit colour and a depth buffer of the device's format.
  virtual bool CanDrawDirectly(uint32_t width, uint32_t height, gfx::Format depthFormat) {
    return false;
  }
};

class GlDevice : public gfx::Device {
 public:
  // Needs a current OpenGL 3.3 core context. The back buffer is an offscreen
  // target of the given size; Present copies it, stretched as Direct3D does in
  // a window, to the target (none: headless, Present only flushes). Where the
  // target can take the back buffer as it is, the device draws into the
  // window's framebuffer instead and Present only swaps.
  static HRESULT Create(uint32_t width, uint32_t height, gfx::Format depthFormat,
                        PresentTarget* target, GlDevice** out);

  // How this device's context is made current. Its resources call it before
  // they touch GL, since they may be used or released while another device's
  // context is current; without one they use whatever context is current.
  void SetContextBinder(std::function<void()> bind);

  // The back buffer as rows of RGBA bytes, top row first.
  std::vector<uint8_t> ReadBackBufferRGBA();
  uint32_t Width() const;
  uint32_t Height() const;
  // Driver facts for logs and tests.
  bool HasClipControl() const;
  bool DrawsDirectly() const;

  // gfx::Device
  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                        gfx::Format format, gfx::Pool pool, gfx::Texture** out) override;
  HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, gfx::Format format,
                            gfx::Pool pool, gfx::CubeTexture** out) override;
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, gfx::Pool pool,
                             gfx::VertexBuffer** out) override;
  HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, gfx::Format format, gfx::Pool pool,
                            gfx::IndexBuffer** out) override;
  HRESULT GetBackBuffer(uint32_t index, gfx::BackBufferType type, gfx::Surface** out) override;
  bool SupportsTextureFormat(gfx::Format format) override;
  bool SupportsAddedLight() override { return true; }
  bool SupportsPassMipFilter() override { return true; }
  bool SupportsPassCull() override { return true; }
  bool PrefersNoOverdraw() override { return true; }
  HRESULT SetAddedLight(bool on) override;
  HRESULT SetPassMipFilter(uint32_t passMip) override;
  HRESULT SetPassCull(uint32_t cull) override;
  HRESULT SetRenderState(gfx::RenderState state, uint32_t value) override;
  HRESULT GetRenderState(gfx::RenderState state, uint32_t* value) override;
  HRESULT SetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t value) override;
  HRESULT GetTextureStageState(uint32_t stage, gfx::TextureStageState state,
                               uint32_t* value) override;
  HRESULT SetTransform(gfx::TransformState state, const core::Matrix* matrix) override;
  HRESULT SetMaterial(const gfx::Material* material) override;
  HRESULT SetLight(uint32_t index, const gfx::Light* light) override;
  HRESULT LightEnable(uint32_t index, bool enable) override;
  HRESULT CreateVertexShaderSized(const uint32_t* declaration, size_t declarationTokens,
                                  const uint32_t* function, size_t functionTokens,
                                  uint32_t* handle, uint32_t usage) override;
  HRESULT DeleteVertexShader(uint32_t handle) override;
  HRESULT SetVertexShader(uint32_t handleOrFvf) override;
  HRESULT SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) override;
  HRESULT SetStreamSource(uint32_t stream, gfx::VertexBuffer* buffer, uint32_t stride) override;
  HRESULT SetIndices(gfx::IndexBuffer* buffer, uint32_t baseVertexIndex) override;
  HRESULT SetTexture(uint32_t stage, gfx::BaseTexture* texture) override;
  HRESULT DrawPrimitive(gfx::PrimitiveType type, uint32_t startVertex,
                        uint32_t primitiveCount) override;
  HRESULT DrawIndexedPrimitive(gfx::PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                               uint32_t startIndex, uint32_t primitiveCount) override;
  HRESULT Clear(uint32_t count, const gfx::Rect* rects, uint32_t flags, gfx::D3DCOLOR color,
                float z, uint32_t stencil) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Present() override;
  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(gfx::PresentParameters* params) override;

 private:
  GlDevice();
  ~GlDevice() override;
  std::unique_ptr<GlState> s_;
};

// Compiles and links a vertex and fragment shader, recording the named
// varyings with transform feedback when given; 0 and the log on failure.
unsigned LinkProgram(const std::string& vertex, const std::string& fragment,
                     const char* const* feedback, int feedbackCount, std::string* log);

// Reports a state, value or operation the device does not reproduce: once per
// distinct message on stderr, and an assertion in debug builds.
void ReportUnsupported(const char* what, uint32_t a = 0, uint32_t b = 0);

}  // namespace gl
