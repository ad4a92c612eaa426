// The OpenGL device against the Direct3D 8 behaviour the passes rely on:
// the background picture, pixel centres, winding, texture origin, the
// stage-0 operations, blending, depth, the depth range, fog from oFog, the
// water's fixed-function lighting, fog and cube reflection, mip chains, wrap
// addressing and DXT3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/asset_table.h"
#include "gfx/vs_assembler.h"
#include "render/renderer.h"
#include "tests/platform/linux/gl/gl_test_context.h"

namespace {

using gfx::RenderState;
using gfx::TextureStageState;
using gltest::PixelAt;
using gltest::Rgb;

constexpr gfx::D3DCOLOR kDeep = render::kDeepColour, kLight = render::kLightColour;

struct TVertex {
  float x, y, z, rhw;
  gfx::D3DCOLOR diffuse;
  float u, v;
};
constexpr uint32_t kTVertexFvf = gfx::Fvf::XYZRHW | gfx::Fvf::DIFFUSE | gfx::Fvf::TEX1;

class GlDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(64, 64); }
  void TearDown() override { gfx::SafeRelease(device_); }
  void Make(uint32_t w, uint32_t h) {
    gfx::SafeRelease(device_);
    device_ = gltest::MakeDevice(w, h);
    ASSERT_NE(device_, nullptr) << "no OpenGL 3.3 device: run under xvfb-run";
    width_ = w;
  }
  gfx::Device& D() { return *device_; }

  template <typename V>
  void DrawStrip(const std::vector<V>& v, uint32_t fvf) {
    gfx::VertexBuffer* vb = nullptr;
    ASSERT_EQ(D().CreateVertexBuffer(uint32_t(v.size() * sizeof(V)), 0, fvf, gfx::Pool::MANAGED,
                                     &vb),
              S_OK);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, v.data(), v.size() * sizeof(V));
    vb->Unlock();
    D().SetVertexShader(fvf);
    D().SetStreamSource(0, vb, sizeof(V));
    EXPECT_EQ(D().DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, uint32_t(v.size() - 2)),
              S_OK);
    D().SetStreamSource(0, nullptr, 0);
    vb->Release();
  }
  // A screen rectangle, clockwise on screen as Direct3D's front faces are.
  void Quad(float x0, float y0, float x1, float y1, float z, gfx::D3DCOLOR c, float u0 = 0,
            float v0 = 0, float u1 = 1, float v1 = 1) {
    DrawStrip(std::vector<TVertex>{{x0, y0, z, 1, c, u0, v0},
                                   {x1, y0, z, 1, c, u1, v0},
                                   {x0, y1, z, 1, c, u0, v1},
                                   {x1, y1, z, 1, c, u1, v1}},
              kTVertexFvf);
  }
  void ClearTo(gfx::D3DCOLOR c) {
    D().Clear(0, nullptr, gfx::ClearFlags::TARGET | gfx::ClearFlags::ZBUFFER, c, 1.0f, 0);
  }
  // A vertex program drawing clip-space FLOAT4 positions (stream 0) in the colour c0.
  uint32_t ColourProgram() {
    std::vector<uint32_t> fn;
    const char text[] = "vs.1.1\nmov oPos, v0\nmov oD0, c0\n";
    if (gfx::AssembleVertexShader(text, std::strlen(text), &fn) != S_OK) return 0;
    const uint32_t decl[] = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT4),
                             gfx::VSD::End()};
    uint32_t program = 0;
    EXPECT_EQ(D().CreateVertexShaderSized(decl, 3, fn.data(), fn.size(), &program, 0), S_OK);
    return program;
  }
  Rgb At(uint32_t x, uint32_t y) { return PixelAt(pixels_, width_, x, y); }
  void Read() { pixels_ = device_->ReadBackBufferRGBA(); }

  gfx::Texture* MakeTexture(uint32_t w, uint32_t h, uint32_t levels,
                            const std::vector<std::vector<uint32_t>>& texelsPerLevel) {
    gfx::Texture* t = nullptr;
    EXPECT_EQ(D().CreateTexture(w, h, levels, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, &t),
              S_OK);
    for (uint32_t l = 0; l < texelsPerLevel.size(); ++l) {
      gfx::LockedRect r;
      EXPECT_EQ(t->LockRect(l, &r, nullptr, 0), S_OK);
      gfx::SurfaceDesc d;
      t->GetLevelDesc(l, &d);
      for (uint32_t y = 0; y < d.Height; ++y)
        std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch,
                    &texelsPerLevel[l][y * d.Width], d.Width * 4);
      t->UnlockRect(l);
    }
    return t;
  }

  gl::GlDevice* device_ = nullptr;
  uint32_t width_ = 0;
  std::vector<uint8_t> pixels_;
};

::testing::AssertionResult Near(Rgb got, Rgb want, int tolerance) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b
                                       << "), want (" << want.r << ", " << want.g << ", "
                                       << want.b << ")";
}
Rgb ColourOf(gfx::D3DCOLOR c) { return {int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)}; }

// With every draw list empty a frame is the renderer's background (its
// clear, then its quads where nothing was drawn): lightColour above H / 2.9,
// deepColour below H / 1.9, a linear blend between.
TEST_F(GlDeviceTest, BackgroundIsTheExactGradient) {
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {600u, 400u}, {37u, 1001u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Make(w, h);
    {
      auto renderer = render::CreateRenderer(device_, assets::id::kCausticFrames, kDeep, kLight, 3);
      D().BeginScene();
      renderer->DrawBackground();
      renderer->DrawBackgroundQuads();
      D().EndScene();
    }
    Read();
    const float top = float(double(h) / double(2.9f)), bottom = float(double(h) / double(1.9f));
    const Rgb light = ColourOf(kLight), deep = ColourOf(kDeep);
    int mismatches = 0;
    for (uint32_t y = 0; y < h && mismatches < 5; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        Rgb got = At(x, y);
        float fy = float(y);
        bool ok;
        if (fy < top) {
          ok = Near(got, light, 0);
        } else if (fy >= bottom) {
          ok = Near(got, deep, 0);
        } else {
          float t = (fy - top) / (bottom - top);
          Rgb want{int(std::lround(light.r + t * (deep.r - light.r))),
                   int(std::lround(light.g + t * (deep.g - light.g))),
                   int(std::lround(light.b + t * (deep.b - light.b)))};
          ok = Near(got, want, 1);
        }
        if (!ok) {
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") got (" << got.r << ", " << got.g
                        << ", " << got.b << ")";
          ++mismatches;
          break;
        }
      }
    }
  }
}

// Pixel centres sit on integer coordinates: a rectangle from (2, 3) to (6, 8)
// covers columns 2 ... 5 and rows 3 ... 7, nothing else.
TEST_F(GlDeviceTest, PreTransformedRectangleCoversIntegerCentres) {
  ClearTo(0);
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetRenderState(RenderState::LIGHTING, 0);
  Quad(2, 3, 6, 8, 0, 0xFFFFFFFF);
  Read();
  for (uint32_t y = 0; y < 12; ++y)
    for (uint32_t x = 0; x < 10; ++x) {
      bool inside = x >= 2 && x <= 5 && y >= 3 && y <= 7;
      EXPECT_EQ(At(x, y).r, inside ? 255 : 0) << x << ", " << y;
    }
}

// Direct3D's front faces are clockwise on screen; CULLMODE names the winding
// that is removed, and the pass's cull mode stands in for it while set.
TEST_F(GlDeviceTest, CullModeRemovesTheNamedWinding) {
  struct Case {
    uint32_t cull, passCull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  for (const Case& c :
       {Case{gfx::CULL::NONE, 0, true, true}, Case{gfx::CULL::CCW, 0, true, false},
        Case{gfx::CULL::CW, 0, false, true}, Case{gfx::CULL::NONE, gfx::CULL::CW, false, true},
        Case{gfx::CULL::NONE, gfx::CULL::CCW, true, false},
        Case{gfx::CULL::CCW, gfx::CULL::CW, false, true},
        Case{gfx::CULL::CW, gfx::CULL::NONE, true, true}}) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << ", pass " << c.passCull);
    ClearTo(0);
    D().SetRenderState(RenderState::ZENABLE, 0);
    D().SetRenderState(RenderState::CULLMODE, c.cull);
    D().SetPassCull(c.passCull);
    // Left: (0,0) (20,0) (0,20) runs clockwise on a y-down screen; right: reversed.
    DrawStrip(std::vector<TVertex>{{0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {20, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {0, 20, 0, 1, 0xFFFFFFFF, 0, 0}},
              kTVertexFvf);
    DrawStrip(std::vector<TVertex>{{40, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {40, 20, 0, 1, 0xFFFFFFFF, 0, 0},
                                   {60, 0, 0, 1, 0xFFFFFFFF, 0, 0}},
              kTVertexFvf);
    Read();
    EXPECT_EQ(At(3, 3).r == 255, c.clockwiseDrawn);
    EXPECT_EQ(At(43, 3).r == 255, c.counterClockwiseDrawn);
  }
  D().SetPassCull(0);
}

// v = 0 samples the texture's first row; the stage-0 operations and
// arguments combine texel and diffuse as Direct3D does.
TEST_F(GlDeviceTest, TextureOriginAndStageOperations) {
  // Row 0: red with alpha 0x80; row 1: blue with alpha 0xFF.
  gfx::Texture* tex = MakeTexture(2, 2, 1, {{0x80FF0000, 0x80FF0000, 0xFF0000FF, 0xFF0000FF}});
  const gfx::D3DCOLOR diffuse = 0x40208040;  // alpha 0x40
  struct Case {
    uint32_t op, a1, a2;
    Rgb top;  // expected over texture row 0
  };
  const float da = 0x40 / 255.0f;
  const Case cases[] = {
      {gfx::TOP::MODULATE, gfx::TA::TEXTURE, gfx::TA::DIFFUSE, {0x20, 0, 0}},
      {gfx::TOP::SELECTARG1, gfx::TA::TEXTURE, gfx::TA::DIFFUSE, {255, 0, 0}},
      {gfx::TOP::SELECTARG2, gfx::TA::TEXTURE, gfx::TA::DIFFUSE, {0x20, 0x80, 0x40}},
      {gfx::TOP::SELECTARG1, gfx::TA::CURRENT, gfx::TA::TEXTURE, {0x20, 0x80, 0x40}},
      {gfx::TOP::BLENDDIFFUSEALPHA, gfx::TA::TEXTURE, gfx::TA::DIFFUSE,
       {int(std::lround(255 * da + 0x20 * (1 - da))), int(std::lround(0x80 * (1 - da))),
        int(std::lround(0x40 * (1 - da)))}},
      {gfx::TOP::DISABLE, gfx::TA::TEXTURE, gfx::TA::DIFFUSE, {0x20, 0x80, 0x40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.op << " args " << c.a1 << ", " << c.a2);
    ClearTo(0);
    D().SetRenderState(RenderState::ZENABLE, 0);
    D().SetTexture(0, tex);
    D().SetTextureStageState(0, TextureStageState::COLOROP, c.op);
    D().SetTextureStageState(0, TextureStageState::COLORARG1, c.a1);
    D().SetTextureStageState(0, TextureStageState::COLORARG2, c.a2);
    Quad(0, 0, 16, 16, 0, diffuse);
    Read();
    EXPECT_TRUE(Near(At(4, 3), c.top, 1));
    if (c.op == gfx::TOP::SELECTARG1 && c.a1 == gfx::TA::TEXTURE) {
      EXPECT_TRUE(Near(At(4, 12), {0, 0, 255}, 1));
    }
  }
  // Alpha from the texel times diffuse, seen through SRCALPHA blending over white.
  ClearTo(0xFFFFFF);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  D().SetTextureStageState(0, TextureStageState::COLORARG1, gfx::TA::TEXTURE);
  D().SetTextureStageState(0, TextureStageState::ALPHAOP, gfx::TOP::MODULATE);
  D().SetTextureStageState(0, TextureStageState::ALPHAARG1, gfx::TA::TEXTURE);
  D().SetTextureStageState(0, TextureStageState::ALPHAARG2, gfx::TA::DIFFUSE);
  D().SetRenderState(RenderState::ALPHABLENDENABLE, 1);
  D().SetRenderState(RenderState::SRCBLEND, gfx::BLEND::SRCALPHA);
  D().SetRenderState(RenderState::DESTBLEND, gfx::BLEND::INVSRCALPHA);
  Quad(0, 0, 16, 16, 0, 0xFFFFFFFF);
  Read();
  const float a = 0x80 / 255.0f;
  EXPECT_TRUE(Near(At(4, 3), {255, int(std::lround(255 * (1 - a))), int(std::lround(255 * (1 - a)))}, 1));
  // Additive: ONE, ONE saturates.
  ClearTo(0x808080);
  D().SetTexture(0, nullptr);  // untextured reads white: the diffuse passes through
  D().SetRenderState(RenderState::SRCBLEND, gfx::BLEND::ONE);
  D().SetRenderState(RenderState::DESTBLEND, gfx::BLEND::ONE);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::MODULATE);
  Quad(0, 0, 16, 16, 0, 0xFF40A0FF);
  Read();
  EXPECT_TRUE(Near(At(4, 3), {0x80 + 0x40, 255, 255}, 1));
  tex->Release();
}

// Each generated program is given a state only when it changed since that
// program last drew: a change made while another program was in use still
// reaches it, for texture-stage constants and for vertex-program constants.
TEST_F(GlDeviceTest, StateChangedUnderAnotherProgramReachesEachProgram) {
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetRenderState(RenderState::CULLMODE, gfx::CULL::NONE);
  auto selectArg = [&](uint32_t arg) {
    D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
    D().SetTextureStageState(0, TextureStageState::COLORARG1, arg);
  };
  auto drawAndRead = [&]() {
    ClearTo(0x000000);
    Quad(0, 0, 16, 16, 0, 0x0000FF);
    Read();
    return At(8, 8);
  };
  D().SetRenderState(RenderState::TEXTUREFACTOR, 0xFF0000);
  selectArg(gfx::TA::TFACTOR);
  EXPECT_TRUE(Near(drawAndRead(), {255, 0, 0}, 1));
  selectArg(gfx::TA::DIFFUSE);
  EXPECT_TRUE(Near(drawAndRead(), {0, 0, 255}, 1));
  D().SetRenderState(RenderState::TEXTUREFACTOR, 0x00FF00);  // while the other program is in use
  selectArg(gfx::TA::TFACTOR);
  EXPECT_TRUE(Near(drawAndRead(), {0, 255, 0}, 1));

  const uint32_t program = ColourProgram();
  ASSERT_NE(program, 0u);
  const float clip[16] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
  gfx::VertexBuffer* vb = nullptr;
  ASSERT_EQ(D().CreateVertexBuffer(sizeof clip, 0, 0, gfx::Pool::MANAGED, &vb), S_OK);
  uint8_t* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
  std::memcpy(p, clip, sizeof clip);
  vb->Unlock();
  selectArg(gfx::TA::DIFFUSE);
  auto drawProgram = [&](const float* colour) {
    D().SetVertexShaderConstant(0, colour, 1);
    D().SetVertexShader(program);
    D().SetStreamSource(0, vb, 16);
    ClearTo(0x000000);
    EXPECT_EQ(D().DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2), S_OK);
    Read();
    return At(8, 8);
  };
  const float white[4] = {1, 1, 1, 1}, cyan[4] = {0, 1, 1, 1};
  EXPECT_TRUE(Near(drawProgram(white), {255, 255, 255}, 1));
  EXPECT_TRUE(Near(drawAndRead(), {0, 0, 255}, 1));  // the fixed function in between
  D().SetVertexShaderConstant(0, cyan, 1);
  EXPECT_TRUE(Near(drawProgram(cyan), {0, 255, 255}, 1));
  D().SetStreamSource(0, nullptr, 0);
  vb->Release();
  D().DeleteVertexShader(program);
}

// The alpha test compares the output alpha, as 0..255, with ALPHAREF.
TEST_F(GlDeviceTest, AlphaTestKeepsWhatPasses) {
  struct Case {
    uint32_t func, ref;
    bool drawn;
  };
  using namespace gfx::CMP;
  const Case cases[] = {{LESS, 0x40, false},        {LESSEQUAL, 0x40, true},
                        {EQUAL, 0x40, true},        {EQUAL, 0x41, false},
                        {GREATER, 0x40, false},     {GREATER, 0x3F, true},
                        {NOTEQUAL, 0x40, false},    {GREATEREQUAL, 0x40, true},
                        {GREATEREQUAL, 0x41, false}, {NEVER, 0x00, false},
                        {ALWAYS, 0xFF, true}};
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  D().SetTextureStageState(0, TextureStageState::COLORARG1, gfx::TA::DIFFUSE);
  D().SetTextureStageState(0, TextureStageState::ALPHAOP, gfx::TOP::SELECTARG1);
  D().SetTextureStageState(0, TextureStageState::ALPHAARG1, gfx::TA::DIFFUSE);
  D().SetRenderState(RenderState::ALPHATESTENABLE, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "function " << c.func << " reference " << c.ref);
    D().SetRenderState(RenderState::ALPHAFUNC, c.func);
    D().SetRenderState(RenderState::ALPHAREF, c.ref);
    ClearTo(0x000000);
    Quad(0, 0, 16, 16, 0, 0x4000FF00);  // alpha 0x40
    Read();
    EXPECT_TRUE(Near(At(8, 8), c.drawn ? Rgb{0, 255, 0} : Rgb{0, 0, 0}, 1));
  }
  // Switched off, everything passes.
  D().SetRenderState(RenderState::ALPHATESTENABLE, 0);
  D().SetRenderState(RenderState::ALPHAFUNC, NEVER);
  ClearTo(0x000000);
  Quad(0, 0, 16, 16, 0, 0x4000FF00);
  Read();
  EXPECT_TRUE(Near(At(8, 8), {0, 255, 0}, 1));
}

// Depth: LESSEQUAL against the cleared 1.0, writes switched off by
// ZWRITEENABLE, the whole test off with ZENABLE.
TEST_F(GlDeviceTest, DepthTestAndWrites) {
  ClearTo(0);
  Quad(0, 0, 32, 32, 0.5f, 0xFFFF0000);                 // red at 0.5
  Quad(0, 0, 16, 32, 0.7f, 0xFF00FF00);                 // behind: hidden
  D().SetRenderState(RenderState::ZWRITEENABLE, 0);
  Quad(16, 0, 32, 32, 0.2f, 0xFF0000FF);                // in front, no write
  D().SetRenderState(RenderState::ZWRITEENABLE, 1);
  Quad(16, 0, 32, 16, 0.4f, 0xFFFFFF00);                // in front of red: drawn
  D().SetRenderState(RenderState::ZENABLE, 0);
  Quad(0, 16, 8, 32, 0.9f, 0xFF00FFFF);                 // no test at all
  Read();
  EXPECT_TRUE(Near(At(4, 4), {255, 0, 0}, 0));
  EXPECT_TRUE(Near(At(20, 20), {0, 0, 255}, 0));
  EXPECT_TRUE(Near(At(20, 4), {255, 255, 0}, 0));
  EXPECT_TRUE(Near(At(4, 20), {0, 255, 255}, 0));
}

// A vertex program's clip depth runs over [0, w] (less is clipped), its oD0
// is clamped and its oFog mixes towards FOGCOLOR.
TEST_F(GlDeviceTest, VertexProgramDepthRangeAndFog) {
  std::vector<uint32_t> tokens;
  const char text[] = "vs.1.1\nmov oPos, v0\nmov oD0, v1\nmov oFog.x, c0.x\n";
  ASSERT_EQ(gfx::AssembleVertexShader(text, std::strlen(text), &tokens), S_OK);
  const uint32_t decl[] = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT4),
                           gfx::VSD::Reg(1, gfx::VSD::FLOAT4), gfx::VSD::End()};
  uint32_t handle = 0;
  ASSERT_EQ(D().CreateVertexShaderSized(decl, std::size(decl), tokens.data(), tokens.size(), &handle, 0), S_OK);
  ASSERT_TRUE(handle & 1);
  struct V {
    float x, y, z, w, r, g, b, a;
  };
  auto quad = [&](float x0, float x1, float z, float w, float r, float g, float b) {
    std::vector<V> v = {{x0 * w, 1 * w, z * w, w, r, g, b, 1}, {x1 * w, 1 * w, z * w, w, r, g, b, 1},
                        {x0 * w, -1 * w, z * w, w, r, g, b, 1}, {x1 * w, -1 * w, z * w, w, r, g, b, 1}};
    gfx::VertexBuffer* vb = nullptr;
    ASSERT_EQ(D().CreateVertexBuffer(uint32_t(v.size() * sizeof(V)), 0, 0, gfx::Pool::MANAGED, &vb), S_OK);
    uint8_t* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, v.data(), v.size() * sizeof(V));
    vb->Unlock();
    D().SetVertexShader(handle);
    D().SetStreamSource(0, vb, sizeof(V));
    EXPECT_EQ(D().DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, 0, 2), S_OK);
    vb->Release();
  };
  ClearTo(0);
  D().SetRenderState(RenderState::CULLMODE, gfx::CULL::NONE);
  const float noFog[4] = {1, 0, 0, 0};
  D().SetVertexShaderConstant(0, noFog, 1);
  quad(-1, -0.5f, -0.05f, 2, 1, 1, 1);   // in front of the near plane: clipped
  quad(-0.5f, 0, 0.02f, 2, 2, 0.5f, -1);  // oD0 clamps to (1, 0.5, 0)
  quad(0, 0.5f, 0.99f, 3, 0, 1, 0);       // near the far plane: drawn
  const float quarter[4] = {0.25f, 0, 0, 0};
  D().SetVertexShaderConstant(0, quarter, 1);
  D().SetRenderState(RenderState::FOGENABLE, 1);
  D().SetRenderState(RenderState::FOGCOLOR, 0x000000FF);
  quad(0.5f, 1, 0.5f, 1, 1, 1, 1);  // 0.25 white + 0.75 blue
  Read();
  EXPECT_TRUE(Near(At(8, 32), {0, 0, 0}, 0));
  EXPECT_TRUE(Near(At(24, 32), {255, 128, 0}, 1));
  EXPECT_TRUE(Near(At(40, 32), {0, 255, 0}, 0));
  EXPECT_TRUE(Near(At(56, 32), {64, 64, 255}, 1));
  EXPECT_EQ(D().DeleteVertexShader(handle), S_OK);
  EXPECT_NE(D().DeleteVertexShader(handle), S_OK);
}

// The water's fixed-function path: one directional light on the vertex
// colour, specular off, range fog towards FOGCOLOR, and the camera-space
// reflection vector through the texture-0 transform into a cube map.
class WaterPathTest : public GlDeviceTest {
 protected:
  struct WVertex {
    float x, y, z, nx, ny, nz;
    gfx::D3DCOLOR colour;
  };
  static constexpr uint32_t kFvf = gfx::Fvf::XYZ | gfx::Fvf::NORMAL | gfx::Fvf::DIFFUSE;

  void SetUp() override {
    GlDeviceTest::SetUp();
    core::Matrix proj = core::PerspectiveFovRH(1.0f, 1.0f, 0.5f, 100.0f);
    core::Matrix id = core::Identity();
    D().SetTransform(gfx::TransformState::PROJECTION, &proj);
    D().SetTransform(gfx::TransformState::VIEW, &id);
    D().SetTransform(gfx::TransformState::WORLD, &id);
    D().SetRenderState(RenderState::CULLMODE, gfx::CULL::NONE);
  }
  // A square facing the camera at depth d, normal towards the camera.
  void Facing(float d, gfx::D3DCOLOR c) {
    DrawStrip(std::vector<WVertex>{{-d, d, -d, 0, 0, 1, c},
                                   {d, d, -d, 0, 0, 1, c},
                                   {-d, -d, -d, 0, 0, 1, c},
                                   {d, -d, -d, 0, 0, 1, c}},
              kFvf);
  }
};

TEST_F(WaterPathTest, DirectionalLightAndRangeFog) {
  gfx::Light light{};
  light.Type = gfx::LightType::DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Specular = {1, 1, 1, 0};
  light.Direction = {0, -1, -1};  // 45 degrees onto a surface facing +z
  D().SetLight(0, &light);
  D().LightEnable(0, true);
  gfx::Material m{};
  m.Specular = {0.5f, 0.5f, 0.5f, 1};
  m.Power = 100;
  D().SetMaterial(&m);
  ClearTo(0);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG2);
  D().SetTextureStageState(0, TextureStageState::COLORARG2, gfx::TA::DIFFUSE);
  Facing(5, 0xE0C0FFAA);
  Read();
  const float lit = std::sqrt(0.5f);
  EXPECT_TRUE(Near(At(32, 32), {int(std::lround(0xC0 * lit)), int(std::lround(0xFF * lit)),
                                int(std::lround(0xAA * lit))}, 1));
  // Range fog, per vertex as Direct3D's vertex fog: every corner lies at
  // distance 5 * sqrt(3); start 0.5, end 60.
  ClearTo(0);
  D().SetRenderState(RenderState::FOGENABLE, 1);
  D().SetRenderState(RenderState::FOGVERTEXMODE, gfx::FOG::LINEAR);
  D().SetRenderState(RenderState::RANGEFOGENABLE, 1);
  float start = 0.5f, end = 60.0f;
  uint32_t bits;
  std::memcpy(&bits, &start, 4);
  D().SetRenderState(RenderState::FOGSTART, bits);
  std::memcpy(&bits, &end, 4);
  D().SetRenderState(RenderState::FOGEND, bits);
  D().SetRenderState(RenderState::FOGCOLOR, 0xFFFFFF);
  D().SetRenderState(RenderState::LIGHTING, 0);
  Facing(5, 0xFF000000);
  Read();
  const float f = (60.0f - 5.0f * std::sqrt(3.0f)) / 59.5f;
  const int grey = int(std::lround(255 * (1 - f)));
  EXPECT_TRUE(Near(At(32, 32), {grey, grey, grey}, 2));
}

TEST_F(WaterPathTest, ReflectionVectorThroughTextureTransformIntoCubeMap) {
  gfx::CubeTexture* cube = nullptr;
  ASSERT_EQ(D().CreateCubeTexture(4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, &cube), S_OK);
  const uint32_t faceColour[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                  0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (uint32_t f = 0; f < 6; ++f) {
    gfx::LockedRect r;
    ASSERT_EQ(cube->LockRect(gfx::CubeFace(f), 0, &r, nullptr, 0), S_OK);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        std::memcpy(static_cast<uint8_t*>(r.pBits) + y * r.Pitch + x * 4, &faceColour[f], 4);
    cube->UnlockRect(gfx::CubeFace(f), 0);
  }
  D().SetRenderState(RenderState::LIGHTING, 0);
  D().SetTexture(0, cube);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  D().SetTextureStageState(0, TextureStageState::TEXCOORDINDEX,
                           gfx::TSS_TCI::CAMERASPACEREFLECTIONVECTOR);
  D().SetTextureStageState(0, TextureStageState::TEXTURETRANSFORMFLAGS, gfx::TTFF::COUNT3);
  struct Case {
    core::Matrix texture;
    uint32_t face;
  };
  // Looking down -z at a surface facing +z, the reflection points back at +z.
  for (const Case& c : {Case{core::Identity(), 4}, Case{core::Scaling(1, 1, -1), 5},
                        Case{core::RotationY(-1.5707964f), 1}}) {
    SCOPED_TRACE(c.face);
    ClearTo(0);
    D().SetTransform(gfx::TransformState::TEXTURE0, &c.texture);
    Facing(5, 0xFFFFFFFF);
    Read();
    EXPECT_TRUE(Near(At(32, 32), ColourOf(faceColour[c.face]), 0));
  }
  cube->Release();
}

// Linear filtering over a mip chain picks the small levels for a small
// footprint; wrap addressing repeats the texture.
TEST_F(GlDeviceTest, MipChainAndWrapAddressing) {
  std::vector<uint32_t> white(16, 0xFFFFFFFF), black4(4, 0xFF000000), black1(1, 0xFF000000);
  gfx::Texture* tex = MakeTexture(4, 4, 0, {white, black4, black1});
  ASSERT_EQ(tex->GetLevelCount(), 3u);
  ClearTo(0x808080);
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetTexture(0, tex);
  for (auto s : {TextureStageState::MINFILTER, TextureStageState::MAGFILTER,
                 TextureStageState::MIPFILTER})
    D().SetTextureStageState(0, s, gfx::TEXF::LINEAR);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  Quad(0, 0, 4, 4, 0, 0xFFFFFFFF);     // one texel per pixel: level 0
  Quad(10, 10, 11, 11, 0, 0xFFFFFFFF);  // the whole texture in one pixel: level 2
  Read();
  EXPECT_TRUE(Near(At(1, 1), {255, 255, 255}, 2));
  EXPECT_TRUE(Near(At(10, 10), {0, 0, 0}, 2));
  tex->Release();

  gfx::Texture* stripes = MakeTexture(2, 1, 1, {{0xFFFF0000, 0xFF00FF00}});
  D().SetTexture(0, stripes);
  D().SetTextureStageState(0, TextureStageState::MINFILTER, gfx::TEXF::POINT);
  D().SetTextureStageState(0, TextureStageState::MAGFILTER, gfx::TEXF::POINT);
  D().SetTextureStageState(0, TextureStageState::MIPFILTER, gfx::TEXF::NONE);
  Quad(0, 20, 8, 24, 0, 0xFFFFFFFF, 0.125f, 0, 2.125f, 1);
  Read();
  const Rgb red{255, 0, 0}, green{0, 255, 0};
  const Rgb expected[8] = {red, red, green, green, red, red, green, green};
  for (uint32_t x = 0; x < 8; ++x) EXPECT_TRUE(Near(At(x, 21), expected[x], 0)) << x;
  stripes->Release();
}

// The pass's mip filter stands in for the stage's: an 8-texel texture on 3
// pixels falls between levels 1 and 2, which trilinear filtering blends.
TEST_F(GlDeviceTest, PassMipFilterReplacesTheStagesFilter) {
  const uint32_t levelColour[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000};
  std::vector<std::vector<uint32_t>> levels;
  for (uint32_t l = 0; l < 4; ++l) levels.emplace_back((8u >> l) * (8u >> l), levelColour[l]);
  gfx::Texture* tex = MakeTexture(8, 8, 4, levels);
  ASSERT_EQ(tex->GetLevelCount(), 4u);
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetTexture(0, tex);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  D().SetTextureStageState(0, TextureStageState::MINFILTER, gfx::TEXF::LINEAR);
  D().SetTextureStageState(0, TextureStageState::MAGFILTER, gfx::TEXF::LINEAR);
  struct Case {
    uint32_t stageMip, passMip;
    bool blend;  // of levels 1 and 2; else exactly `level`
    int level;
  } cases[] = {
      {gfx::TEXF::LINEAR, gfx::PassMip::kStage, true, 0},
      {gfx::TEXF::LINEAR, gfx::PassMip::kNone, false, 0},
      {gfx::TEXF::LINEAR, gfx::PassMip::kNearest, false, 1},
      {gfx::TEXF::NONE, gfx::PassMip::kStage, false, 0},
      {gfx::TEXF::NONE, gfx::PassMip::kNearest, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << c.stageMip << ", pass " << c.passMip);
    ClearTo(0x808080);
    D().SetTextureStageState(0, TextureStageState::MIPFILTER, c.stageMip);
    D().SetPassMipFilter(c.passMip);
    Quad(0, 0, 3, 3, 0, 0xFFFFFFFF);
    Read();
    const Rgb got = At(1, 1);
    if (c.blend) {
      EXPECT_TRUE(got.r == 0 && got.g > 20 && got.b > 20 && got.g + got.b > 240)
          << got.r << " " << got.g << " " << got.b;
    } else {
      EXPECT_TRUE(Near(got, ColourOf(levelColour[c.level]), 0));
    }
  }
  D().SetPassMipFilter(gfx::PassMip::kStage);
  tex->Release();
}

// DXT3 is uploaded compressed where the driver has S3TC; otherwise the
// format is reported missing and creation fails.
TEST_F(GlDeviceTest, Dxt3WhereSupported) {
  gfx::Texture* tex = nullptr;
  HRESULT hr = D().CreateTexture(4, 4, 1, 0, gfx::Format::DXT3, gfx::Pool::MANAGED, &tex);
  ASSERT_EQ(SUCCEEDED(hr), D().SupportsTextureFormat(gfx::Format::DXT3));
  if (!tex) GTEST_SKIP() << "no S3TC on this driver";
  gfx::LockedRect r;
  ASSERT_EQ(tex->LockRect(0, &r, nullptr, 0), S_OK);
  EXPECT_EQ(r.Pitch, 16);
  uint8_t block[16];
  std::memset(block, 0xFF, 8);          // alpha 15 everywhere
  const uint16_t c0 = 0xF800, c1 = 0x001F;  // red, blue
  std::memcpy(block + 8, &c0, 2);
  std::memcpy(block + 10, &c1, 2);
  const uint32_t indices = 0x55555555u;  // every texel colour 1: blue
  std::memcpy(block + 12, &indices, 4);
  std::memcpy(r.pBits, block, 16);
  tex->UnlockRect(0);
  ClearTo(0);
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetTexture(0, tex);
  D().SetTextureStageState(0, TextureStageState::COLOROP, gfx::TOP::SELECTARG1);
  Quad(0, 0, 8, 8, 0, 0xFFFFFFFF);
  Read();
  EXPECT_TRUE(Near(At(3, 3), {0, 0, 255}, 0));
  tex->Release();
}

// The back buffer surface: the window's size, X8R8G8B8, readable when locked.
TEST_F(GlDeviceTest, BackBufferSurface) {
  Make(48, 20);
  ClearTo(0x123456);
  gfx::Surface* s = nullptr;
  ASSERT_EQ(D().GetBackBuffer(0, gfx::BackBufferType::MONO, &s), S_OK);
  gfx::SurfaceDesc d;
  s->GetDesc(&d);
  EXPECT_EQ(d.Width, 48u);
  EXPECT_EQ(d.Height, 20u);
  EXPECT_EQ(d.Format, gfx::Format::X8R8G8B8);
  gfx::LockedRect r;
  ASSERT_EQ(s->LockRect(&r, nullptr, gfx::LockFlags::READONLY), S_OK);
  uint32_t px;
  std::memcpy(&px, static_cast<uint8_t*>(r.pBits) + 5 * r.Pitch + 7 * 4, 4);
  EXPECT_EQ(px & 0xFFFFFF, 0x123456u);
  s->UnlockRect();
  s->Release();
}

// Token streams are read only as far as the caller says they go: a
// declaration or function without its end token inside, or a comment that
// runs past it, is refused with no program made.
TEST_F(GlDeviceTest, VertexShaderTokensAreReadWithinTheirLengths) {
  std::vector<uint32_t> fn;
  const char text[] = "vs.1.1\nmov oPos, v0\n";
  ASSERT_EQ(gfx::AssembleVertexShader(text, std::strlen(text), &fn), S_OK);
  ASSERT_EQ(fn.back(), gfx::VS::END);
  const std::vector<uint32_t> decl = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT4),
                                      gfx::VSD::End()};
  // The function with a comment of 5 tokens announced before its end.
  std::vector<uint32_t> longComment = fn;
  longComment.insert(longComment.end() - 1, uint32_t(gfx::VS::COMMENT) |
                                                (5u << gfx::VS::COMMENT_SIZE_SHIFT));
  struct Case {
    const char* what;
    std::vector<uint32_t> decl, fn;
    bool accepted;
  };
  const Case cases[] = {
      {"both complete", decl, fn, true},
      {"declaration without its end", {decl.begin(), decl.end() - 1}, fn, false},
      {"function without its end", decl, {fn.begin(), fn.end() - 1}, false},
      {"comment running past the end", decl, longComment, false},
  };
  for (const Case& c : cases) {
    // Exactly the tokens given, on the heap: a read past them is a read past the buffer.
    std::unique_ptr<uint32_t[]> d(new uint32_t[c.decl.size()]), f(new uint32_t[c.fn.size()]);
    std::copy(c.decl.begin(), c.decl.end(), d.get());
    std::copy(c.fn.begin(), c.fn.end(), f.get());
    uint32_t handle = 7;
    HRESULT hr = D().CreateVertexShaderSized(d.get(), c.decl.size(), f.get(), c.fn.size(),
                                             &handle, 0);
    EXPECT_EQ(hr, c.accepted ? S_OK : D3DERR_INVALIDCALL) << c.what;
    EXPECT_EQ(handle != 0, c.accepted) << c.what;
    if (handle) {
      EXPECT_EQ(D().DeleteVertexShader(handle), S_OK);
    }
  }
}

// A plain draw that would read vertices past its stream's end is refused and
// draws nothing, with the fixed function and with a vertex program.
TEST_F(GlDeviceTest, DrawPrimitiveRefusesVerticesPastTheStream) {
  const uint32_t program = ColourProgram();
  ASSERT_NE(program, 0u);
  const float red[4] = {1, 0, 0, 1};
  D().SetVertexShaderConstant(0, red, 1);
  D().SetRenderState(RenderState::ZENABLE, 0);
  D().SetRenderState(RenderState::CULLMODE, gfx::CULL::NONE);
  D().SetRenderState(RenderState::LIGHTING, 0);
  // Four vertices covering the target: pre-transformed ones (TVertex, 28 bytes)
  // and clip-space ones (16 bytes) in buffers of exactly four.
  const std::vector<TVertex> screen = {{0, 0, 0.5f, 1, 0xFF0000, 0, 0},
                                       {64, 0, 0.5f, 1, 0xFF0000, 0, 0},
                                       {0, 64, 0.5f, 1, 0xFF0000, 0, 0},
                                       {64, 64, 0.5f, 1, 0xFF0000, 0, 0}};
  const float clip[16] = {-1, 1, 0.5f, 1, 1, 1, 0.5f, 1, -1, -1, 0.5f, 1, 1, -1, 0.5f, 1};
  struct Layout {
    const char* what;
    uint32_t shader, stride;
    const void* bytes;
  };
  const Layout layouts[] = {{"fixed function", kTVertexFvf, sizeof(TVertex), screen.data()},
                            {"vertex program", program, 16, clip}};
  struct Draw {
    uint32_t start, primitives;
    bool fits;
  };
  for (const Layout& l : layouts) {
    gfx::VertexBuffer* vb = nullptr;
    ASSERT_EQ(D().CreateVertexBuffer(4 * l.stride, 0, 0, gfx::Pool::MANAGED, &vb), S_OK);
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, l.bytes, 4 * l.stride);
    vb->Unlock();
    D().SetVertexShader(l.shader);
    D().SetStreamSource(0, vb, l.stride);
    for (const Draw& d : {Draw{0, 2, true}, Draw{1, 2, false}, Draw{0, 3, false},
                          Draw{0xFFFFFFF0u, 2, false}}) {
      ClearTo(0x000000);
      HRESULT hr = D().DrawPrimitive(gfx::PrimitiveType::TRIANGLESTRIP, d.start, d.primitives);
      EXPECT_EQ(hr, d.fits ? S_OK : D3DERR_INVALIDCALL) << l.what << " from " << d.start;
      Read();
      EXPECT_TRUE(Near(At(32, 32), d.fits ? Rgb{255, 0, 0} : Rgb{0, 0, 0}, 1))
          << l.what << " from " << d.start;
    }
    D().SetStreamSource(0, nullptr, 0);
    vb->Release();
  }
  D().DeleteVertexShader(program);
}

// Resources keep no CPU copy once uploaded; a later lock still hands back
// what they hold, and a partial rewrite keeps the rest.
TEST_F(GlDeviceTest, LockAfterUploadReturnsTheContents) {
  gfx::VertexBuffer* vb = nullptr;
  ASSERT_EQ(D().CreateVertexBuffer(64, 0, 0, gfx::Pool::MANAGED, &vb), S_OK);
  uint8_t* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
  for (int i = 0; i < 64; ++i) p[i] = uint8_t(i * 3);
  ASSERT_EQ(vb->Unlock(), S_OK);
  ASSERT_EQ(vb->Lock(16, 8, &p, 0), S_OK);
  std::memset(p, 0xEE, 8);
  ASSERT_EQ(vb->Unlock(), S_OK);
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(p[i], i >= 16 && i < 24 ? 0xEE : uint8_t(i * 3)) << i;
  vb->Unlock();
  vb->Release();

  for (gfx::Format f : {gfx::Format::A8R8G8B8, gfx::Format::R5G6B5}) {
    gfx::Texture* t = nullptr;
    ASSERT_EQ(D().CreateTexture(8, 4, 2, 0, f, gfx::Pool::MANAGED, &t), S_OK);
    const uint32_t bpp = gfx::BytesPerPixel(f);
    for (uint32_t level = 0; level < 2; ++level) {
      gfx::LockedRect r;
      ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), S_OK);
      auto* b = static_cast<uint8_t*>(r.pBits);
      for (uint32_t i = 0; i < (8u >> level) * (4u >> level) * bpp; ++i) b[i] = uint8_t(i * 7 + level);
      ASSERT_EQ(t->UnlockRect(level), S_OK);
    }
    for (uint32_t level = 0; level < 2; ++level) {
      gfx::LockedRect r;
      ASSERT_EQ(t->LockRect(level, &r, nullptr, 0), S_OK);
      auto* b = static_cast<uint8_t*>(r.pBits);
      for (uint32_t i = 0; i < (8u >> level) * (4u >> level) * bpp; ++i)
        ASSERT_EQ(b[i], uint8_t(i * 7 + level)) << "format " << int(f) << " level " << level;
      t->UnlockRect(level);
    }
    EXPECT_EQ(t->UnlockRect(0), D3DERR_INVALIDCALL);  // not locked
    t->Release();
  }
}

}  // namespace
