/*
 * Feeds the picture decoders files built in memory by the fixtures and compares the result with
 * the source pixels. Valid files go through DecodeImage or one format's decoder, and the output is
 * checked for size, format and bytes in B, G, R, A order with the top row first. Lossy formats get
 * a tolerance per byte; the others must match exactly. The last test damages good files one field
 * at a time and requires a refusal that leaves the output image as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "assets/dxt3.h"
#include "assets/image.h"
#include "tests/assets/fixtures.h"

using namespace assets;
using fixtures::Bytes;
using fixtures::Pixels;

namespace {

// Stored as bytes 10 10 E0 FF and D0 20 10 FF, so swapped channels or flipped rows miss by far
// more than the JPEG tolerance of 12.
constexpr uint32_t kRed = 0xFFE01010, kBlue = 0xFF1020D0;

// Compares byte c of the pixel with bits 8*c and up of argb, so byte 0 is blue and byte 3 alpha.
// It assumes tightly packed rows of 4 bytes per pixel and does no bounds check, so the image must
// be 32-bit and hold (x, y).
void ExpectPixel(const Image& image, uint32_t x, uint32_t y, uint32_t argb, int tolerance,
                 const std::string& what) {
  const uint8_t* p = &image.data[(size_t(y) * image.width + x) * 4];
  for (int c = 0; c < 4; ++c)
    EXPECT_LE(std::abs(int(p[c]) - int((argb >> (8 * c)) & 0xFF)), tolerance)
        << what << " pixel (" << x << "," << y << ") byte " << c;
}

TEST(Decoders, EachFormatComesOutTopRowFirstInItsFormat) {
  Pixels bands = fixtures::TwoBands(16, 16, kRed, kBlue);
  struct Case {
    const char* name;
    Bytes bytes;
    gfx::Format format;
    int tolerance;
  } cases[] = {
      {"jpeg baseline", fixtures::EncodeJpeg(bands, false, 95), gfx::Format::X8R8G8B8, 12},
      {"jpeg progressive", fixtures::EncodeJpeg(bands, true, 95), gfx::Format::X8R8G8B8, 12},
      {"tga bottom-left", fixtures::EncodeTga(bands), gfx::Format::A8R8G8B8, 0},
      {"tga top-left", fixtures::EncodeTga(bands, true), gfx::Format::A8R8G8B8, 0},
      {"bmp", fixtures::EncodeBmp(bands), gfx::Format::X8R8G8B8, 0},
  };
  for (const Case& c : cases) {
    Image image;
    ASSERT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), &image), S_OK) << c.name;
    EXPECT_EQ(image.width, 16u) << c.name;
    EXPECT_EQ(image.height, 16u) << c.name;
    EXPECT_EQ(image.format, c.format) << c.name;
    // This has to be an ASSERT: the pixel checks below index into data and must not run on a short
    // buffer.
    ASSERT_EQ(image.data.size(), 16u * 16 * 4) << c.name;
    // Row 0 lies in the top band and row 15 in the bottom one, so an image decoded upside down
    // fails both checks.
    ExpectPixel(image, 3, 0, kRed, c.tolerance, c.name);
    ExpectPixel(image, 12, 15, kBlue, c.tolerance, c.name);
  }
}

TEST(Decoders, BmpRowPaddingAndOddWidth) {
  // 3 pixels of 3 bytes: each row carries 3 bytes of padding.
  Pixels p = fixtures::TwoBands(3, 2, 0xFF112233, 0xFF445566);
  // Pixel (1,1) starts at byte (1 * 3 + 1) * 4 = 16.
  p.bgra[4 * 4 + 0] = 0x99;  // pixel (1,1) blue byte
  Bytes bmp = fixtures::EncodeBmp(p);
  // The stride is 9 bytes rounded up to 12, so the two rows take 24 bytes after the 54 header
  // bytes. Row 0 is stored second, at 54 + 12 = 66.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  Image image;
  ASSERT_EQ(DecodeBmp(bmp.data(), bmp.size(), &image), S_OK);
  // The file holds no alpha, yet the tolerance is 0, so the decoder has to fill in 0xFF.
  ExpectPixel(image, 2, 0, 0xFF112233, 0, "bmp");
  ExpectPixel(image, 1, 1, 0xFF445599, 0, "bmp");
}

TEST(Decoders, TgaKeepsEveryAlphaValue) {
  Pixels p{16, 16, Bytes(16 * 16 * 4)};
  // For pixel k the alpha byte is at i = 4k + 3 and gets 149k + 111 modulo 256. As 149 is odd, the
  // 256 pixels take each alpha value exactly once.
  for (size_t i = 0; i < p.bgra.size(); ++i) p.bgra[i] = uint8_t(i * 37 + i / 4);
  Bytes tga = fixtures::EncodeTga(p);
  Image image;
  ASSERT_EQ(DecodeTga(tga.data(), tga.size(), &image), S_OK);
  EXPECT_EQ(image.data, p.bgra);
}

TEST(Decoders, DdsDxt3KeepsBlocksAndDecodesWithAlpha) {
  // One block: alpha rows 0x0 0x5 0xA 0xF per column, colour 0 white, 1 black.
  Bytes block = {0x50, 0xF0 | 0x0A, 0x50, 0xFA, 0x50, 0xFA, 0x50, 0xFA,
                 0xFF, 0xFF, 0x00, 0x00, 0b11100100, 0b11100100, 0b11100100, 0b11100100};
  Bytes dds = fixtures::EncodeDds(4, 4, block);
  Image image;
  ASSERT_EQ(DecodeDds(dds.data(), dds.size(), &image), S_OK);
  EXPECT_EQ(image.format, gfx::Format::DXT3);
  // A DDS picture stays compressed after decoding; ToArgb is the separate step that expands it.
  EXPECT_EQ(image.data, block);
  Image argb = ToArgb(image);
  ASSERT_EQ(argb.format, gfx::Format::A8R8G8B8);
  // Index 0 white, 1 black, 2 two thirds white, 3 one third; alpha nibbles 0, 5, A, F.
  ExpectPixel(argb, 0, 0, 0x00FFFFFF, 0, "dxt3");
  // The lowest bits belong to the leftmost pixel: alpha byte 0x50 gives pixel 0 the nibble 0 and
  // pixel 1 the nibble 5, which widens to 5 * 17 = 0x55.
  ExpectPixel(argb, 1, 0, 0x55000000, 0, "dxt3");
  ExpectPixel(argb, 2, 2, 0xAAAAAAAA, 0, "dxt3");
  ExpectPixel(argb, 3, 3, 0xFF555555, 0, "dxt3");
}

TEST(Decoders, Dxt3EncoderRoundTripsCloseToTheSource) {
  Pixels p = fixtures::Textured(8, 8, 7);
  // Gives alpha 12, 28, 44 and so on, values between the 4-bit steps of 17. Rounding 28 to 34 is
  // within the tolerance of 8; cutting it to 17 would be 11 off.
  for (size_t i = 3; i < p.bgra.size(); i += 4) p.bgra[i] = uint8_t(i * 4);
  Bytes blocks(4 * 16);
  EncodeDxt3(p.bgra.data(), 8, 8, blocks.data());
  Bytes back(8 * 8 * 4);
  DecodeDxt3(blocks.data(), 8, 8, back.data());
  for (size_t i = 0; i < back.size(); ++i) {
    // Alpha is exact to 4 bits; colour within what a noisy block allows.
    int tolerance = (i % 4 == 3) ? 8 : 80;
    EXPECT_LE(std::abs(int(back[i]) - int(p.bgra[i])), tolerance) << "byte " << i;
  }
  // A flat block is reproduced to the 565 grid.
  Pixels flat = fixtures::TwoBands(4, 4, 0x80C08040, 0x80C08040);
  EncodeDxt3(flat.bgra.data(), 4, 4, blocks.data());
  DecodeDxt3(blocks.data(), 4, 4, back.data());
  // Only the first 64 bytes belong to the 4x4 picture; the rest of back still holds the 8x8
  // result.
  for (size_t i = 0; i < 64; ++i)
    EXPECT_LE(std::abs(int(back[i]) - int(flat.bgra[i])), i % 4 == 3 ? 8 : 4) << "byte " << i;
}

// Every corruption is refused with E_FAIL and leaves the output alone.
TEST(Decoders, RefuseMalformedData) {
  Pixels small = fixtures::TwoBands(8, 8, kRed, kBlue);
  const Bytes jpeg = fixtures::EncodeJpeg(small, false);
  const Bytes progressive = fixtures::EncodeJpeg(fixtures::Textured(64, 64, 3), true);
  const Bytes tga = fixtures::EncodeTga(small);
  const Bytes bmp = fixtures::EncodeBmp(small);
  const Bytes dds = fixtures::EncodeDds(8, 8, Bytes(4 * 16, 0x11));
  using Edit = std::function<void(Bytes&)>;
  // Edits are wrapped in std::function so that lambdas with different captures fit one table; each
  // works on a copy of its base file.
  auto truncate = [](size_t keep) { return Edit([keep](Bytes& b) { b.resize(keep); }); };
  auto set = [](size_t at, uint8_t v) { return Edit([at, v](Bytes& b) { b[at] = v; }); };
  auto le32 = [](size_t at, uint32_t v) { return Edit([at, v](Bytes& b) { fixtures::PutLe32(b, at, v); }); };
  // The offsets are those written by the encoders in the fixtures. TGA byte 13 is the high byte of
  // the width, so 0x20 gives 0x20 * 256 + 8 = 8200. In the DDS file, byte 87 is the last letter of
  // the format code, which turns DXT3 into DXT1.
  struct Case {
    const char* name;
    const Bytes* base;
    Edit edit;
  } cases[] = {
      {"jpeg truncated header", &jpeg, truncate(20)},
      {"jpeg truncated scan", &jpeg, truncate(jpeg.size() - 40)},
      {"progressive truncated", &progressive, truncate(progressive.size() / 2)},
      {"jpeg no SOI", &jpeg, set(1, 0xD9)},
      {"jpeg garbage after SOI", &jpeg, set(3, 0x00)},
      {"tga truncated pixels", &tga, truncate(18 + 8 * 8 * 4 - 1)},
      {"tga header only", &tga, truncate(17)},
      {"tga colour-mapped", &tga, set(1, 1)},
      {"tga run-length", &tga, set(2, 10)},
      {"tga 24 bit", &tga, set(16, 24)},
      {"tga no alpha bits", &tga, set(17, 0)},
      {"tga zero width", &tga, set(12, 0)},
      {"tga oversized", &tga, set(13, 0x20)},  // 8200 pixels wide
      {"tga id field past the end", &tga, set(0, 255)},
      {"bmp truncated pixels", &bmp, truncate(bmp.size() - 1)},
      {"bmp 32 bit", &bmp, set(28, 32)},
      {"bmp compressed", &bmp, le32(30, 1)},
      {"bmp negative width", &bmp, le32(18, 0xFFFFFFF8u)},
      {"bmp zero height", &bmp, le32(22, 0)},
      {"bmp huge height", &bmp, le32(22, 0x7FFFFFFF)},
      {"bmp offset past the end", &bmp, le32(10, 0x10000)},
      {"bmp offset inside header", &bmp, le32(10, 20)},
      {"bmp info header past the end", &bmp, le32(14, 0x1000)},
      {"dds truncated blocks", &dds, truncate(dds.size() - 1)},
      {"dds header only", &dds, truncate(100)},
      {"dds DXT1", &dds, set(87, '1')},
      {"dds no fourCC flag", &dds, le32(80, 0x40)},
      {"dds bad header size", &dds, le32(4, 100)},
      {"dds cube map", &dds, le32(112, 0x200 | 0xFC00)},
      {"dds oversized", &dds, le32(16, 8192)},
      {"dds zero height", &dds, le32(12, 0)},
      {"empty", &tga, truncate(0)},
  };
  for (const Case& c : cases) {
    Bytes bytes = *c.base;
    c.edit(bytes);
    Image image;
    // A value no decoder would produce here, so that any write to the output on the failing path
    // shows.
    image.width = 77;
    EXPECT_EQ(DecodeImage(bytes.data(), bytes.size(), &image), E_FAIL) << c.name;
    EXPECT_EQ(image.width, 77u) << c.name;
    EXPECT_TRUE(image.data.empty()) << c.name;
  }
}

}  // namespace
