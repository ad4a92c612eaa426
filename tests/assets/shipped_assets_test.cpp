// The program's own embedded assets through the real store: every picture
// decodes to the size, format and level count the loading objects expect,
// and every mesh reads with its header accounting for its bytes.
#include <gtest/gtest.h>

#include "app/run_state.h"
#include "assets/fsf_mesh.h"
#include "assets/resource_store.h"
#include "assets/texture_loader.h"
#include "gfx/ref.h"
#include "tests/fakes/recording_device.h"

using namespace assets;

namespace {

class ShippedAssets : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(device.LiveObjects(), 0); }
  fakes::RecordingDevice device;
  // As a member it is set up before the test body and undone after it, so the null source holds
  // for each load.
  app::RunStateScope run_{[](app::RunState& s) {
    s.assetSource = nullptr;  // the embedded assets
  }};
};

TEST_F(ShippedAssets, PicturesLoadWithTheirLevelsAndFormats) {
  struct Case {
    uint16_t id;
    bool mipmapped;
    uint32_t edge, levels;
    gfx::Format format;
  };
  // A mipmapped picture has the full chain down to 1x1: 512 halves nine times, giving 10 levels,
  // and 256 gives 9. The others have one level whatever their size, even the 2x2 one.
  std::vector<Case> cases = {
      {102, true, 512, 10, gfx::Format::X8R8G8B8}, {141, true, 512, 10, gfx::Format::X8R8G8B8},
      {146, true, 512, 10, gfx::Format::X8R8G8B8}, {147, false, 2, 1, gfx::Format::X8R8G8B8},
      {148, true, 256, 9, gfx::Format::X8R8G8B8},  {149, false, 64, 1, gfx::Format::A8R8G8B8},
      {154, false, 128, 1, gfx::Format::X8R8G8B8}, {159, true, 256, 9, gfx::Format::X8R8G8B8},
      {162, true, 256, 9, gfx::Format::DXT3},
  };
  for (uint16_t id = 107; id <= 138; ++id) cases.push_back({id, false, 64, 1, gfx::Format::A8R8G8B8});
  for (uint16_t id = 163; id <= 168; ++id) cases.push_back({id, false, 256, 1, gfx::Format::X8R8G8B8});
  for (const Case& c : cases) {
    // Declared inside the loop, so each texture is released before the next one loads and none is
    // left for the teardown, even when an assert returns early.
    gfx::Ref<gfx::Texture> t;
    ASSERT_EQ(CreateTextureFromResource(&device, c.id, t.Put(), c.mipmapped), S_OK) << c.id;
    auto* mem = static_cast<fakes::MemTexture*>(t.Get());
    EXPECT_EQ(t->GetLevelCount(), c.levels) << c.id;
    EXPECT_EQ(mem->levels[0].width, c.edge) << c.id;
    EXPECT_EQ(mem->levels[0].height, c.edge) << c.id;
    EXPECT_EQ(mem->format, c.format) << c.id;
    if (c.id >= 107 && c.id <= 138) {  // caustic frames: full alpha throughout
      const auto& bytes = mem->levels[0].bytes;
      // Texels are stored B, G, R, A, so alpha is every fourth byte from offset 3; 64 x 64 texels
      // make 4096 checks.
      for (size_t i = 3; i < bytes.size(); i += 4) ASSERT_EQ(bytes[i], 255) << c.id;
    }
    if (c.id == 149) {  // the glow fades to nothing at the rim
      // Byte 3 is the alpha of the first texel, a corner of the picture.
      EXPECT_EQ(mem->levels[0].bytes[3], 0);
    }
    if (c.id == 147) {  // flat pale yellow: bytes B, G, R
      const auto& px = mem->levels[0].bytes;
      EXPECT_EQ(px[0], 188);
      EXPECT_EQ(px[1], 242);
      EXPECT_EQ(px[2], 247);
    }
  }
}

// Mesh 156 is not in the list: it holds three frames, which a one-frame read would refuse as
// surplus bytes, so it goes through ReadFsfMesh3 at the end.
TEST_F(ShippedAssets, MeshesReadWithTheirCounts) {
  struct Case {
    uint16_t id;
    uint32_t vertices, triangles;
  } cases[] = {{140, 1490, 2830}, {150, 1024, 1635}, {151, 10318, 12369}, {152, 48, 36},
               {158, 6505, 3281}, {169, 3952, 6432}, {170, 3952, 6432},   {171, 3952, 6432},
               {172, 3952, 6432}};
  for (const Case& c : cases) {
    VertexStream stream;
    IndexHolder holder;
    ASSERT_EQ(LoadMeshResource(&device, c.id, &stream, &holder), S_OK) << c.id;
    EXPECT_EQ(stream.vertexCount, c.vertices) << c.id;
    EXPECT_EQ(holder.triangleCount, c.triangles) << c.id;
  }
  uint32_t stride = 0, vertices = 0, triangles = 0;
  gfx::VertexBuffer* frames[3] = {};
  gfx::IndexBuffer* ib = nullptr;
  ASSERT_EQ(ReadFsfMesh3(&device, 156, &stride, &vertices, &triangles, frames, &ib), S_OK);
  EXPECT_EQ(vertices, 261u);
  EXPECT_EQ(triangles, 284u);
  // The three-frame read hands out raw pointers that each own a reference, so they are released by
  // hand, while stream and holder above let go by themselves.
  for (auto* f : frames) f->Release();
  ib->Release();
}

}  // namespace
