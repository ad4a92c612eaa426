/*
 * Exercises the path from stored picture bytes to device textures: single textures, cached ones,
 * cube maps and pictures decoded ahead of time. A test puts encoded bytes in the store under an
 * id, calls the loader with the recording device, then reads the resulting levels straight out of
 * the fake texture's memory. The loader is handed just the device and the id, so the bytes must be
 * in the store before the call. The closing test works on plain images and needs no device.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "assets/dxt3.h"
#include "assets/mip_chain.h"
#include "assets/picture_prefetch.h"
#include "assets/texture_cache.h"
#include "assets/texture_loader.h"
#include "gfx/ref.h"
#include "tests/assets/fixtures.h"
#include "tests/fakes/recording_device.h"

using namespace assets;
using fixtures::Bytes;
using fixtures::Pixels;

namespace {

// Ids of the asset table, used here as slots for fixtures.
constexpr uint16_t kJpeg = 102, kTga = 107, kTga2 = 108, kBmp = 147, kDds = 162, kGlow = 149;

// googletest builds a fresh fixture for each test, so neither the call log nor the stored assets
// carry over from one test to the next.
class TextureTest : public ::testing::Test {
 protected:
  // Runs after the locals of the test body are destroyed but before the device member is, so
  // references and caches declared in the body have already let go when the count is taken.
  void TearDown() override { EXPECT_EQ(device.LiveObjects(), 0) << "device objects leaked"; }
  // The downcast is unchecked and holds because the textures come from the recording device. An
  // empty reference gives null, so check the texture before reading through the result.
  fakes::MemTexture* Mem(const gfx::Ref<gfx::Texture>& t) {
    return static_cast<fakes::MemTexture*>(t.Get());
  }
  // Searches from the newest call backwards and gives null if the name was never recorded. The
  // pointer refers into the device's own log, so read it before making further device calls.
  const fakes::Call* LastCall(const std::string& name) {
    for (auto it = device.Calls().rbegin(); it != device.Calls().rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  fakes::RecordingDevice device;
  fixtures::MemoryAssets store;
};

// Level 0 of a 32-bit texture, read back as B,G,R,A bytes of pixel (x, y).
const uint8_t* TexelOf(fakes::MemTexture* t, uint32_t level, uint32_t x, uint32_t y) {
  const fakes::MemLevel& l = t->levels[level];
  // Rows are stepped by pitch, which may exceed width * 4. The x * 4 step holds for 32-bit formats
  // only; a DXT3 level stores blocks and cannot be read this way.
  return &l.bytes[size_t(y) * l.pitch + x * 4];
}

TEST_F(TextureTest, LevelCountsAndParametersForEachFormat) {
  Pixels p = fixtures::TwoBands(64, 64, 0xFFFF0000, 0xFF0000FF);
  store.Put(kJpeg, fixtures::EncodeJpeg(fixtures::TwoBands(512, 512, 0xFFFF0000, 0xFF0000FF), true));
  store.Put(kTga, fixtures::EncodeTga(p));
  store.Put(kBmp, fixtures::EncodeBmp(fixtures::TwoBands(2, 2, 0xFFF7F2BC, 0xFFF7F2BC)));
  store.Put(141, fixtures::EncodeJpeg(fixtures::TwoBands(128, 128, 0xFF00FF00, 0xFF000000), false));
  // DXT3 packs 4x4 pixels into 16 bytes, so a 256x256 picture takes 64 * 64 blocks.
  Bytes blocks(64 * 64 * 16, 0);
  store.Put(kDds, fixtures::EncodeDds(256, 256, blocks));
  struct Case {
    uint16_t id;
    bool mipmapped;
    uint32_t edge, levels;
    gfx::Format format;
  } cases[] = {
      {kJpeg, true, 512, 10, gfx::Format::X8R8G8B8}, {kJpeg, false, 512, 1, gfx::Format::X8R8G8B8},
      {kDds, true, 256, 9, gfx::Format::DXT3},       {141, true, 128, 8, gfx::Format::X8R8G8B8},
      {kTga, true, 64, 7, gfx::Format::A8R8G8B8},    {kTga, false, 64, 1, gfx::Format::A8R8G8B8},
      {kBmp, false, 2, 1, gfx::Format::X8R8G8B8},    {kBmp, true, 2, 2, gfx::Format::X8R8G8B8},
  };
  // With mips the chain halves down to one pixel: 512, 256 and so on to 1 makes 10 levels, and an
  // edge of 2 makes 2. Several ids are loaded both ways, which shows that the flag and not the
  // asset decides the count.
  for (const Case& c : cases) {
    std::string name = std::to_string(c.id) + (c.mipmapped ? " mips" : " no mips");
    gfx::Ref<gfx::Texture> t;
    ASSERT_EQ(CreateTextureFromResource(&device, c.id, t.Put(), c.mipmapped), S_OK) << name;
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->GetLevelCount(), c.levels) << name;
    EXPECT_EQ(Mem(t)->format, c.format) << name;
    EXPECT_EQ(Mem(t)->pool, gfx::Pool::MANAGED) << name;
    EXPECT_EQ(Mem(t)->usage, 0u) << name;
    gfx::SurfaceDesc top, last;
    t->GetLevelDesc(0, &top);
    t->GetLevelDesc(c.levels - 1, &last);
    EXPECT_EQ(top.Width, c.edge) << name;
    // An unmipmapped texture has one level, so its last level is the full-size one.
    EXPECT_EQ(last.Width, c.levels == 1 ? c.edge : 1u) << name;
    // The loader has to pass the level count itself; Direct3D would take 0 as a request for a full
    // chain.
    EXPECT_EQ(LastCall("CreateTexture")->args[2], c.levels) << name;
  }
}

TEST_F(TextureTest, PixelsAreTopRowFirstAndMipsAreBoxFiltered) {
  // 4x4 TGA: rows of distinct grey levels with alpha, bottom-left origin in the file.
  Pixels p{4, 4, Bytes(64)};
  // The 64 bytes are all different and peak at 3 * 60 + 3 * 4 + 3 = 195, so nothing wraps and a
  // swapped row, column or channel shows up in the comparison.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      for (int c = 0; c < 4; ++c) p.bgra[(y * 4 + x) * 4 + c] = uint8_t(y * 60 + x * 4 + c);
  store.Put(kTga, fixtures::EncodeTga(p));
  gfx::Ref<gfx::Texture> t;
  ASSERT_EQ(CreateTextureFromResource(&device, kTga, t.Put(), true), S_OK);
  ASSERT_EQ(t->GetLevelCount(), 3u);
  // Comparing whole buffers also requires a pitch of exactly 16 bytes here, with no padding after
  // a row.
  EXPECT_EQ(Mem(t)->levels[0].bytes, p.bgra);
  // Level 1 pixel (0,0) is the rounded mean of pixels (0,0),(1,0),(0,1),(1,1).
  for (int c = 0; c < 4; ++c) {
    // A row is 16 bytes, so offsets 4, 16 and 20 reach the right, lower and diagonal neighbours.
    // For c = 0 the sum is 0 + 4 + 60 + 64 = 128, and (128 + 2) / 4 gives 32.
    int sum = p.bgra[c] + p.bgra[4 + c] + p.bgra[16 + c] + p.bgra[20 + c];
    EXPECT_EQ(TexelOf(Mem(t), 1, 0, 0)[c], (sum + 2) / 4) << c;
  }
  // Level 2 is the mean of level 1.
  int sum = 0;
  // The sum uses the already rounded level 1 values, as the chain does. The alphas are 35, 43, 155
  // and 163, which add up to 396, so level 2 must hold (396 + 2) / 4 = 99.
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 2; ++x) sum += TexelOf(Mem(t), 1, x, y)[3];
  EXPECT_EQ(TexelOf(Mem(t), 2, 0, 0)[3], (sum + 2) / 4);
}

TEST_F(TextureTest, Dxt3IsKeptWhereTheDeviceTakesItAndDecodedOtherwise) {
  // Alpha falls from 255 at the top-left to 0; the colour is a flat green.
  Pixels p{8, 8, Bytes(8 * 8 * 4)};
  for (uint32_t y = 0; y < 8; ++y)
    for (uint32_t x = 0; x < 8; ++x) {
      uint8_t* px = &p.bgra[(y * 8 + x) * 4];
      // DXT3 alpha has 4 bits, whose steps are 255 / 15 = 17 apart. Multiples of 17 therefore
      // survive encoding exactly, from 255 at the top-left to 255 - 14 * 17 = 17 at the
      // bottom-right.
      px[0] = 0x10, px[1] = 0xC0, px[2] = 0x20, px[3] = uint8_t(255 - (x + y) * 17);
    }
  Bytes blocks(4 * 16);
  EncodeDxt3(p.bgra.data(), 8, 8, blocks.data());
  store.Put(kDds, fixtures::EncodeDds(8, 8, blocks));

  gfx::Ref<gfx::Texture> kept;
  ASSERT_EQ(CreateTextureFromResource(&device, kDds, kept.Put(), true), S_OK);
  EXPECT_EQ(Mem(kept)->format, gfx::Format::DXT3);
  ASSERT_EQ(kept->GetLevelCount(), 4u);
  EXPECT_EQ(Mem(kept)->levels[0].bytes, blocks);  // the stored level, untouched
  // The re-encoded 1x1 level holds the mean colour and alpha.
  uint8_t last[4 * 4 * 4];
  // Even a 1x1 level occupies a whole 16-byte block, and the output buffer has room for all 4x4
  // pixels of it.
  DecodeDxt3(Mem(kept)->levels[3].bytes.data(), 1, 1, last);
  EXPECT_NEAR(last[1], 0xC0, 4);
  // The mean of x + y over the 8x8 picture is 7, hence 255 - 119 = 136. The tolerance is one 4-bit
  // alpha step, since each re-encoded level may round.
  EXPECT_NEAR(last[3], 255 - 7 * 17, 17);

  // The same asset is loaded again, so any difference in format comes from the device's answer
  // alone.
  device.SetSupportsDxt3(false);
  gfx::Ref<gfx::Texture> decoded;
  ASSERT_EQ(CreateTextureFromResource(&device, kDds, decoded.Put(), true), S_OK);
  EXPECT_EQ(Mem(decoded)->format, gfx::Format::A8R8G8B8);
  EXPECT_EQ(decoded->GetLevelCount(), 4u);
  // Alpha survives: full at the top-left, near zero at the bottom-right.
  EXPECT_EQ(TexelOf(Mem(decoded), 0, 0, 0)[3], 255);
  EXPECT_LE(TexelOf(Mem(decoded), 0, 7, 7)[3], 17);
  EXPECT_NEAR(TexelOf(Mem(decoded), 0, 7, 7)[1], 0xC0, 4);
}

TEST_F(TextureTest, FailuresLeaveTheSlotEmpty) {
  store.Put(kTga, fixtures::EncodeTga(fixtures::TwoBands(4, 4, 0xFF000000, 0xFFFFFFFF)));
  Bytes corrupt = fixtures::EncodeTga(fixtures::TwoBands(4, 4, 0, 0));
  // Keeps the 18-byte TGA header and 12 bytes after it, so the header still reads but the picture
  // data stops short.
  corrupt.resize(30);
  store.Put(kTga2, corrupt);
  // The bytes under 200 are a valid picture, so the failure below must come from the id and not
  // from missing data.
  store.Put(200, fixtures::EncodeTga(fixtures::TwoBands(4, 4, 0, 0)));  // not an asset id

  // A raw pointer rather than a Ref: if a failing call did hand out a texture, nothing here would
  // release it and TearDown would report it.
  gfx::Texture* t = nullptr;
  EXPECT_EQ(CreateTextureFromResource(&device, kGlow, &t, false), E_FAIL);  // missing
  EXPECT_EQ(CreateTextureFromResource(&device, 200, &t, false), E_FAIL);    // outside the table
  EXPECT_EQ(CreateTextureFromResource(&device, 0, &t, false), E_FAIL);
  EXPECT_EQ(CreateTextureFromResource(&device, kTga2, &t, false), E_FAIL);  // truncated
  EXPECT_EQ(t, nullptr);
  // Pins the order of work: an asset that cannot be found or decoded has to fail before the device
  // is called at all.
  EXPECT_TRUE(device.Calls().empty()) << "nothing reached the device";

  // The asset is good this time and the device refuses, so the result differs from the E_FAIL of a
  // bad asset.
  device.FailNextCreations(1);
  EXPECT_EQ(CreateTextureFromResource(&device, kTga, &t, true), E_OUTOFMEMORY);
  EXPECT_EQ(t, nullptr);

  EXPECT_TRUE(FAILED(CreateTextureFromResource(nullptr, kTga, &t, true)));  // no device
  EXPECT_EQ(t, nullptr);
}

TEST_F(TextureTest, CacheReturnsOneTextureAndRetriesEmptyEntries) {
  TextureCache cache;
  store.Put(kGlow, fixtures::EncodeTga(fixtures::TwoBands(64, 64, 0x00FFFFFF, 0x80FFFFFF)));

  gfx::Ref<gfx::Texture> first = cache.Get(&device, kGlow, false);
  // The cache looks up by id alone, so asking with mips returns the existing single-level texture
  // instead of making another.
  gfx::Ref<gfx::Texture> second = cache.Get(&device, kGlow, true);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->GetLevelCount(), 1u) << "the first request's flag decides";
  EXPECT_EQ(first->RefCount(), 3u) << "the cache's reference and one per caller";
  // Kept just to compare addresses. The cache's own reference keeps the texture alive past the two
  // resets, so the other cache's texture cannot be given the same address.
  const gfx::Texture* firstTexture = first.Get();
  first.Reset();
  second.Reset();

  // A missing asset leaves an empty entry that the next request tries again.
  EXPECT_EQ(cache.Get(&device, kTga, true), nullptr);
  store.Put(kTga, fixtures::EncodeTga(fixtures::TwoBands(64, 64, 0xFF000000, 0xFFFFFFFF)));
  gfx::Ref<gfx::Texture> late = cache.Get(&device, kTga, true);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->GetLevelCount(), 7u);
  // Gives up the caller's reference; otherwise Clear would leave this texture alive and the final
  // count would be 2.
  late.Reset();
  // One entry for each id asked for: the retry filled the empty entry rather than adding a second.
  EXPECT_EQ(cache.EntryCount(), 2u);

  // Separate caches load their own copies.
  TextureCache other;
  EXPECT_NE(other.Get(&device, kGlow, false), firstTexture);
  // Without a device nothing is made.
  EXPECT_EQ(TextureCache().Get(nullptr, kGlow, false), nullptr);
  cache.Clear();
  EXPECT_EQ(device.LiveObjects(), 1) << "only the other cache's texture is left";
}

TEST_F(TextureTest, CubeFacesAreDownsampledInFaceOrderWithAFullChain) {
  const uint16_t ids[6] = {163, 164, 165, 166, 167, 168};
  // Face i is a flat grey of level 40 * i; +Y (face 2) has a bright top band.
  for (uint16_t i = 0; i < 6; ++i) {
    // Shifts bind tighter than |, so the grey lands in all three colour bytes: face 5 has grey 200
    // and c = 0xFFC8C8C8.
    uint32_t grey = 40u * i, c = 0xFF000000u | grey << 16 | grey << 8 | grey;
    store.Put(ids[i], fixtures::EncodeJpeg(fixtures::TwoBands(256, 256, i == 2 ? 0xFFFFFFFF : c, c), false));
  }
  gfx::Ref<gfx::CubeTexture> cube;
  // The 256-pixel sources are twice the requested edge, so even the top level is a reduction.
  ASSERT_EQ(CreateCubeTextureFromFaces(&device, ids, 128, cube.Put()), S_OK);
  auto* mem = static_cast<fakes::MemCubeTexture*>(cube.Get());
  EXPECT_EQ(cube->GetLevelCount(), 8u);
  EXPECT_EQ(mem->pool, gfx::Pool::MANAGED);
  for (int face = 0; face < 6; ++face) {
    const fakes::MemLevel& top = mem->faces[face][0];
    ASSERT_EQ(top.width, 128u);
    int expected = 40 * face;
    // Row 127, column 64 lies in the lower band, so face 2 should show its grey of 80 here and not
    // the white band. The tolerance absorbs JPEG loss.
    EXPECT_NEAR(top.bytes[size_t(127) * top.pitch + 4 * 64], expected, 3) << "face " << face;
    EXPECT_EQ(top.bytes[3], 255) << "opaque";
    const fakes::MemLevel& last = mem->faces[face][7];
    ASSERT_EQ(last.width, 1u);
    // The 1x1 level averages both bands: for face 2 that is (255 + 80) / 2 = 167, while the flat
    // faces keep their grey.
    EXPECT_NEAR(last.bytes[1], face == 2 ? (255 + expected) / 2 : expected, 3) << "face " << face;
  }
  EXPECT_NEAR(mem->faces[2][0].bytes[0], 255, 3) << "+Y keeps its top band at the top";

  // A missing face stays black; the cube is still made.
  store.Remove(166);
  // S_FALSE is a success code, so FAILED() does not catch a cube with a missing face; the exact
  // value has to be compared.
  ASSERT_EQ(CreateCubeTextureFromFaces(&device, ids, 128, cube.Put()), S_FALSE);
  // The old pointer refers to the first cube, which has been replaced, so it must be fetched
  // again.
  mem = static_cast<fakes::MemCubeTexture*>(cube.Get());
  EXPECT_EQ(mem->faces[3][0].bytes[size_t(64) * mem->faces[3][0].pitch], 0);
  // Face 4 still has its own grey of 160, so the gap at face 3 has not shifted the faces after it.
  EXPECT_NEAR(mem->faces[4][0].bytes[0], 160, 3);

  device.FailNextCreations(1);
  EXPECT_EQ(CreateCubeTextureFromFaces(&device, ids, 128, cube.Put()), E_OUTOFMEMORY);
  // The Ref held a cube before this call, so a failure has to leave it empty rather than keep the
  // earlier one.
  EXPECT_EQ(cube, nullptr);
}

// Pictures prepared on worker threads make the same textures, level for
// level and result for result, as the loader alone: with no, one or several
// workers, a bound of one or several waiting pictures, DXT3 kept or decoded,
// a corrupt and a missing asset, cube faces among them, and jobs the build
// asks for differently from the list (or twice).
TEST_F(TextureTest, PrefetchedPicturesBuildTheSameTextures) {
  store.Put(kJpeg, fixtures::EncodeJpeg(fixtures::Textured(64, 32, 1), true));
  store.Put(kTga, fixtures::EncodeTga(fixtures::Textured(16, 16, 2)));
  Bytes blocks(8 * 8 * 16);
  // 37 is odd, so the bytes run through all 256 values before repeating and give blocks with
  // varied alpha and colours.
  for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 37 + 11);
  store.Put(kDds, fixtures::EncodeDds(32, 32, blocks));
  store.Put(kBmp, Bytes{'B', 'M', 1, 2, 3});  // corrupt
  const uint16_t faces[6] = {163, 164, 165, 166, 167, 168};
  for (uint16_t i = 0; i < 6; ++i)
    store.Put(faces[i], fixtures::EncodeJpeg(fixtures::Textured(160, 160, 10 + i), false));
  store.Put(166, Bytes{0xFF, 0xD8, 0xFF});  // a face that does not decode
  using Kind = PictureJob::Kind;
  const std::vector<PictureJob> jobs = {
      {kJpeg, Kind::Texture, true, 0}, {kTga, Kind::Texture, false, 0},
      {kDds, Kind::Texture, true, 0},  {kBmp, Kind::Texture, false, 0},
      {150, Kind::Texture, true, 0},   {kGlow, Kind::Texture, true, 0},  // asked unmipmapped
      {163, Kind::CubeFace, true, 128}, {164, Kind::CubeFace, true, 128},
      {165, Kind::CubeFace, true, 128}, {166, Kind::CubeFace, true, 128},
      {167, Kind::CubeFace, true, 64},  {168, Kind::CubeFace, true, 128}};  // 167 at another edge
  // Every asset has to be stored before a PicturePrefetch is constructed below, because its
  // workers may start reading the listed ids at once.
  store.Put(kGlow, fixtures::EncodeTga(fixtures::Textured(8, 8, 3)));

  // One run's outcome, with results and levels in step: a failed texture adds an empty list, so
  // the same index names the same request in both.
  struct Built {
    std::vector<HRESULT> results;
    std::vector<std::vector<Bytes>> levels;
  };
  // Runs a fixed series of requests against whichever prefetch is current, so the same code serves
  // for the reference run and for the runs with prepared pictures.
  auto build = [&] {
    Built b;
    const std::pair<uint16_t, bool> textures[] = {{kJpeg, true}, {kTga, false}, {kDds, true},
                                                  {kBmp, false}, {150, true},  {kGlow, false},
                                                  {kJpeg, true}};  // the second time by itself
    for (const auto& [id, mipmapped] : textures) {
      gfx::Ref<gfx::Texture> t;
      b.results.push_back(CreateTextureFromResource(&device, id, t.Put(), mipmapped));
      std::vector<Bytes> levels;
      if (t)
        for (const fakes::MemLevel& l : Mem(t)->levels) levels.push_back(l.bytes);
      b.levels.push_back(levels);
    }
    gfx::Ref<gfx::CubeTexture> cube;
    b.results.push_back(CreateCubeTextureFromFaces(&device, faces, 128, cube.Put()));
    std::vector<Bytes> levels;
    if (cube)
      for (const auto& face : static_cast<fakes::MemCubeTexture*>(cube.Get())->faces)
        for (const fakes::MemLevel& l : face) levels.push_back(l.bytes);
    b.levels.push_back(levels);
    return b;
  };
  // Each of the two DXT3 settings gets its own reference run, followed by six combinations of
  // worker count and waiting bound.
  for (bool dxt3 : {true, false}) {
    device.SetSupportsDxt3(dxt3);
    const Built alone = build();
    // Indexes 3 and 4 are the corrupt bitmap and the absent id 150. Checking them first ensures
    // that the comparisons below really cover failures.
    ASSERT_EQ(alone.results[3], E_FAIL);
    ASSERT_EQ(alone.results[4], E_FAIL);
    ASSERT_EQ(alone.results.back(), S_FALSE);
    for (unsigned threads : {0u, 1u, 4u})
      for (size_t waiting : {size_t(1), size_t(6)}) {
        PicturePrefetch prefetch(jobs, threads, waiting);
        SetCurrentPicturePrefetch(&prefetch);
        const Built ahead = build();
        // Must come before the end of this scope, where prefetch is destroyed; otherwise the
        // loader would be left with a dangling pointer. It also lets the next reference run work
        // alone.
        SetCurrentPicturePrefetch(nullptr);
        const std::string name = "dxt3 " + std::to_string(dxt3) + " threads " +
                                 std::to_string(threads) + " waiting " + std::to_string(waiting);
        EXPECT_EQ(ahead.results, alone.results) << name;
        // A plain equality keeps a mismatch down to the name; EXPECT_EQ would try to print the
        // pixel bytes.
        EXPECT_TRUE(ahead.levels == alone.levels) << name;
        PreparedPicture p;
        EXPECT_FALSE(prefetch.Take(jobs[0], &p)) << name << ": taken once only";
        // An id that was never listed must be turned down, not waited for.
        EXPECT_FALSE(prefetch.Take({999, Kind::Texture, false, 0}, &p)) << name;
      }
  }
}

TEST(MipChain, LevelCountsAndOddSizes) {
  EXPECT_EQ(FullMipLevelCount(512, 512), 10u);
  EXPECT_EQ(FullMipLevelCount(256, 256), 9u);
  EXPECT_EQ(FullMipLevelCount(128, 128), 8u);
  EXPECT_EQ(FullMipLevelCount(64, 64), 7u);
  EXPECT_EQ(FullMipLevelCount(1, 1), 1u);
  // The longer edge decides, while the shorter one stays at 1: 8x2, 4x1, 2x1, 1x1.
  EXPECT_EQ(FullMipLevelCount(8, 2), 4u);
  // A 4x1 strip filters along its one row.
  Image strip;
  ASSERT_TRUE(AllocateImage(4, 1, gfx::Format::A8R8G8B8, &strip));
  // Bytes 0 to 7 are the two left pixels and 8 to 15 the two right ones. Each pair averages to
  // itself, giving 10 and 30, and the last level gives (10 + 30) / 2 = 20.
  for (int i = 0; i < 16; ++i) strip.data[i] = uint8_t(i < 8 ? 10 : 30);
  std::vector<Image> chain = BuildMipChain(strip, 3);
  ASSERT_EQ(chain.size(), 3u);
  EXPECT_EQ(chain[1].width, 2u);
  EXPECT_EQ(chain[1].height, 1u);
  EXPECT_EQ(chain[1].data[0], 10);
  EXPECT_EQ(chain[1].data[4], 30);
  EXPECT_EQ(chain[2].data[0], 20);
}

}  // namespace
