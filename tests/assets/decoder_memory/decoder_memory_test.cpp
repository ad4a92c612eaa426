// A header that claims a large picture must be refused before the picture is
// allocated: this program replaces operator new to see the largest single
// request each decode makes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "assets/image.h"
#include "tests/assets/fixtures.h"

namespace {
std::atomic<size_t> g_largest{0};
}  // namespace

void* operator new(size_t size) {
  size_t seen = g_largest.load();
  while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// gcc 12 takes the replaced new for the library's once it inlines these and
// warns that free() does not match it; here new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using fixtures::Bytes;
using fixtures::PutLe32;

Bytes TgaHeader(uint32_t width, uint32_t height) {
  Bytes b = fixtures::EncodeTga(fixtures::TwoBands(4, 4, 0xFF000000, 0xFFFFFFFF));
  b.resize(18);
  b[12] = uint8_t(width);
  b[13] = uint8_t(width >> 8);
  b[14] = uint8_t(height);
  b[15] = uint8_t(height >> 8);
  return b;
}

Bytes BmpHeader(uint32_t width, uint32_t height) {
  Bytes b = fixtures::EncodeBmp(fixtures::TwoBands(4, 4, 0xFF000000, 0xFFFFFFFF));
  b.resize(54);
  PutLe32(b, 18, width);
  PutLe32(b, 22, height);
  return b;
}

Bytes DdsHeader(uint32_t width, uint32_t height) {
  Bytes b = fixtures::EncodeDds(4, 4, Bytes(16, 0));
  b.resize(128);
  PutLe32(b, 12, height);
  PutLe32(b, 16, width);
  return b;
}

// A whole small JPEG whose frame header then claims a large size: a few
// hundred bytes cannot hold the entropy data of that many blocks.
Bytes JpegClaiming(uint32_t width, uint32_t height, bool progressive) {
  Bytes b = fixtures::EncodeJpeg(fixtures::Textured(16, 16, 3), progressive);
  for (size_t i = 2; i + 8 < b.size(); ++i) {
    if (b[i] == 0xFF && (b[i + 1] == 0xC0 || b[i + 1] == 0xC2)) {
      b[i + 5] = uint8_t(height >> 8);
      b[i + 6] = uint8_t(height);
      b[i + 7] = uint8_t(width >> 8);
      b[i + 8] = uint8_t(width);
      break;
    }
  }
  return b;
}

TEST(DecoderMemory, HeadersClaimingMoreThanTheDataAreRefusedBeforeAllocating) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"tga 4096x4096", TgaHeader(4096, 4096)},
      {"bmp 4096x4096", BmpHeader(4096, 4096)},
      {"dds 4096x4096", DdsHeader(4096, 4096)},
      {"jpeg 4096x4096 baseline", JpegClaiming(4096, 4096, false)},
      {"jpeg 4096x4096 progressive", JpegClaiming(4096, 4096, true)},
      {"jpeg 4096x16", JpegClaiming(4096, 16, false)},
  };
  for (const Case& c : cases) {
    assets::Image image;
    g_largest = 0;
    EXPECT_EQ(assets::DecodeImage(c.bytes.data(), c.bytes.size(), &image), E_FAIL) << c.name;
    EXPECT_TRUE(image.data.empty()) << c.name;
    // 64 MB before; now nothing near the size of the claimed picture.
    EXPECT_LT(g_largest.load(), size_t(1) << 20) << c.name;
  }
}

TEST(DecoderMemory, PicturesWhoseDataIsThereStillDecode) {
  const fixtures::Pixels p = fixtures::Textured(64, 32, 1);
  const Bytes inputs[] = {fixtures::EncodeTga(p), fixtures::EncodeBmp(p),
                          fixtures::EncodeJpeg(p, false), fixtures::EncodeJpeg(p, true),
                          fixtures::EncodeDds(64, 32, Bytes(16 * 16 * 8, 7))};
  for (const Bytes& b : inputs) {
    assets::Image image;
    ASSERT_EQ(assets::DecodeImage(b.data(), b.size(), &image), S_OK);
    EXPECT_EQ(image.width, 64u);
    EXPECT_EQ(image.height, 32u);
  }
  // A flat picture compresses to far fewer bytes than pixels: the floor is
  // one bit per block, not one byte per pixel.
  const fixtures::Pixels flat = fixtures::TwoBands(1024, 1024, 0xFF336699, 0xFF336699);
  const Bytes jpeg = fixtures::EncodeJpeg(flat, false, 50);
  ASSERT_LT(jpeg.size(), size_t(1024) * 1024 / 16);
  assets::Image image;
  EXPECT_EQ(assets::DecodeImage(jpeg.data(), jpeg.size(), &image), S_OK);
}

}  // namespace
