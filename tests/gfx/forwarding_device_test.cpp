// The forwarding base of the device wrappers: every call of the seam reaches
// the device behind it with its arguments and its answer comes back, so a
// wrapper (the storm's CountingDevice, the Linux unit device) takes the path
// the saver takes on the device itself.
#include "gfx/forwarding_device.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/status_overlay.h"
#include "gfx/vs_assembler.h"
#include "soak/counting_device.h"
#include "tests/fakes/recording_device.h"

namespace {

using gfx::Format;
using gfx::Pool;

// Checks device wrappers by comparison: the same calls go to one recording device directly and to
// a second one through a wrapper, and answers, recorded call texts and live counts must agree.
// Most expected values thus come from the direct device, not from constants. Plain adds only the
// target to the forwarding base; it borrows the pointer, so the device must outlive it. Exercise
// is the script run on both sides, and Tokens supplies the vertex program the tests create.
class Plain final : public gfx::ForwardingDevice {
 public:
  explicit Plain(gfx::Device* inner) : inner_(inner) {}

 protected:
  gfx::Device* Target() override { return inner_; }

 private:
  gfx::Device* inner_;
};

// A minimal vertex program: stream 0 feeds register 0 with four floats and the function copies v0
// to oPos. The constructor uses EXPECT because gtest's ASSERT cannot be used in one, so a test
// runs on after a failed assembly.
struct Tokens {
  std::vector<uint32_t> declaration = {gfx::VSD::Stream(0), gfx::VSD::Reg(0, gfx::VSD::FLOAT4),
                                       gfx::VSD::End()};
  std::vector<uint32_t> function;
  Tokens() {
    const char text[] = "vs.1.1\nmov oPos, v0\n";
    EXPECT_EQ(gfx::AssembleVertexShader(text, std::strlen(text), &function), S_OK);
  }
};

// Every call of the seam once, with distinct arguments; the answers and
// what the getters read, in order.
std::vector<double> Exercise(gfx::Device& d) {
  std::vector<double> out;
  // Going through uint32_t keeps failure codes positive: E_OUTOFMEMORY (0x8007000E) is noted as
  // 2147942414. A double holds every 32-bit value exactly, so the comparison loses nothing.
  auto note = [&](HRESULT hr) { out.push_back(double(uint32_t(hr))); };
  gfx::Texture* texture = nullptr;
  gfx::CubeTexture* cube = nullptr;
  gfx::VertexBuffer* vb = nullptr;
  gfx::IndexBuffer* ib = nullptr;
  gfx::Surface* back = nullptr;
  note(d.CreateTexture(8, 4, 2, 0, Format::A8R8G8B8, Pool::MANAGED, &texture));
  note(d.CreateCubeTexture(4, 1, 0, Format::X8R8G8B8, Pool::MANAGED, &cube));
  note(d.CreateVertexBuffer(96, 8, gfx::Fvf::XYZ, Pool::MANAGED, &vb));
  note(d.CreateIndexBuffer(12, 8, Format::INDEX16, Pool::MANAGED, &ib));
  note(d.GetBackBuffer(0, gfx::BackBufferType::MONO, &back));
  out.push_back(d.SupportsTextureFormat(Format::DXT3));
  out.push_back(d.SupportsAddedLight());
  out.push_back(d.SupportsPassMipFilter());
  out.push_back(d.SupportsPassCull());
  out.push_back(d.PrefersNoOverdraw());
  note(d.SetAddedLight(true));
  note(d.SetPassMipFilter(gfx::PassMip::kNearest));
  note(d.SetPassCull(gfx::CULL::CW));
  uint32_t value = 0;
  note(d.SetRenderState(gfx::RenderState::FOGSTART, 0x3F800000));
  note(d.GetRenderState(gfx::RenderState::FOGSTART, &value));
  out.push_back(value);
  note(d.SetTextureStageState(1, gfx::TextureStageState::COLOROP, 4));
  // value still holds the fog start here, so a wrapper that lost the getter's result would note
  // 0x3F800000 instead of 4.
  note(d.GetTextureStageState(1, gfx::TextureStageState::COLOROP, &value));
  out.push_back(value);
  core::Matrix m = core::Identity();
  m.m[3][0] = 2.5f;
  note(d.SetTransform(gfx::TransformState::VIEW, &m));
  gfx::Material material{};
  material.Power = 3;
  note(d.SetMaterial(&material));
  gfx::Light light{};
  light.Range = 7;
  note(d.SetLight(2, &light));
  note(d.LightEnable(2, true));
  const Tokens t;
  uint32_t a = 0, b = 0;
  note(d.CreateVertexShaderSized(t.declaration.data(), t.declaration.size(), t.function.data(),
                                 t.function.size(), &a, 5));
  note(d.CreateVertexShaderSized(t.declaration.data(), t.declaration.size(), t.function.data(),
                                 t.function.size(), &b, 6));
  out.push_back(a);
  out.push_back(b);
  note(d.SetVertexShader(b));
  const float constant[4] = {1, 2, 3, 4};
  note(d.SetVertexShaderConstant(9, constant, 1));
  note(d.DeleteVertexShader(a));
  note(d.SetStreamSource(0, vb, 12));
  note(d.SetIndices(ib, 3));
  note(d.SetTexture(0, texture));
  note(d.SetVertexShader(gfx::Fvf::XYZ));
  note(d.BeginScene());
  note(d.DrawPrimitive(gfx::PrimitiveType::TRIANGLELIST, 1, 2));
  note(d.DrawIndexedPrimitive(gfx::PrimitiveType::TRIANGLELIST, 0, 8, 0, 2));
  note(d.EndScene());
  const gfx::Rect r{1, 2, 3, 4};
  note(d.Clear(1, &r, gfx::ClearFlags::TARGET, 0xFF102030, 0.5f, 0));
  note(d.Present());
  note(d.TestCooperativeLevel());
  // The device holds references to what is bound, so the bindings come off first; otherwise the
  // releases below would not free the texture and buffers.
  d.SetTexture(0, nullptr);
  d.SetStreamSource(0, nullptr, 0);
  d.SetIndices(nullptr, 0);
  // A creation that failed left its pointer null and is skipped. The back buffer goes too, since
  // Direct3D 8 refuses a Reset while a reference to it is held.
  for (gfx::RefCounted* o : std::vector<gfx::RefCounted*>{texture, cube, vb, ib, back})
    if (o) o->Release();
  gfx::PresentParameters p;
  p.BackBufferWidth = 320;
  p.BackBufferHeight = 200;
  note(d.Reset(&p));
  return out;
}

TEST(ForwardingDevice, EveryCallReachesTheDeviceBehindItAndItsAnswerComesBack) {
  // Both must be new: recorded texts name objects by serial, and a second run on the same device
  // would get higher ones.
  fakes::RecordingDevice direct, behind;
  const std::vector<double> answers = Exercise(direct);
  Plain forwarding(&behind);
  EXPECT_EQ(Exercise(forwarding), answers);
  EXPECT_EQ(behind.CallTexts(), direct.CallTexts());
  EXPECT_EQ(behind.LiveObjects(), direct.LiveObjects());
}

// The storm's wrapper: what its scene asks of it is answered as the device
// itself answers, and it counts the programs alive behind it.
TEST(CountingDevice, TakesTheDevicesOwnPathAndCountsLivePrograms) {
  fakes::RecordingDevice direct, behind;
  soak::CountingDevice counting(&behind);
  const Tokens t;
  struct Case {
    const char* what;
    size_t declarationTokens, functionTokens;
  };
  // Only the stated counts change; the arrays stay whole. One token short, the end token is still
  // there in memory, so a wrapper that dropped the counts and read on to it would accept what the
  // direct device refuses.
  const Case cases[] = {
      {"both complete", t.declaration.size(), t.function.size()},
      {"function said to end before its end token", t.declaration.size(), t.function.size() - 1},
      {"declaration said to end before its end token", t.declaration.size() - 1,
       t.function.size()},
  };
  int accepted = 0, refused = 0;
  for (const Case& c : cases) {
    uint32_t h1 = 0, h2 = 0;
    const HRESULT expected = direct.CreateVertexShaderSized(
        t.declaration.data(), c.declarationTokens, t.function.data(), c.functionTokens, &h1, 0);
    EXPECT_EQ(counting.CreateVertexShaderSized(t.declaration.data(), c.declarationTokens,
                                               t.function.data(), c.functionTokens, &h2, 0),
              expected)
        << c.what;
    (SUCCEEDED(expected) ? accepted : refused)++;
  }
  // Equal answers alone would also pass if both devices refused everything; these counts pin one
  // success and two refusals.
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(refused, 2);
  EXPECT_EQ(counting.LivePrograms(), 1);
  EXPECT_EQ(counting.FailedCalls(), 2);
  EXPECT_EQ(behind.LiveShaders(), 1);

  // The status overlay reads the stage states it changes: through the
  // wrapper it finds them and draws its text.
  app::StatusOverlay overlay;
  ASSERT_EQ(overlay.Create(&counting), S_OK);
  const char* const lines[] = {"25.0 fps", "HAL"};
  // Drops what Create recorded, so a draw found below comes from Draw.
  behind.ClearCalls();
  EXPECT_EQ(overlay.Draw(&counting, 640, 480, lines, 2), S_OK);
  EXPECT_FALSE(behind.Draws().empty());
  overlay.ReleaseDeviceObjects();
}

}  // namespace
