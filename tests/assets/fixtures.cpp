/*
 * Builds test pictures and meshes in memory and serialises them into the file formats the loader
 * reads. Pictures start as B, G, R, A pixels with the top row first, and each encoder reorders
 * channels and rows to suit its format. JPEG goes through libjpeg, while the other formats are
 * written field by field with the little-endian helpers. The same arguments give the same pixels,
 * so tests can compare decoded output with the source.
 */
#include "tests/assets/fixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

namespace fixtures {

// Overwrites four bytes that must already exist; it neither grows the vector nor checks the
// offset. Writing byte by byte also allows unaligned offsets such as 3 in an FSF header.
void PutLe32(Bytes& b, size_t offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = uint8_t(v >> (8 * i));
}

namespace {
void Append32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  PutLe32(b, b.size() - 4, v);
}
void Append16(Bytes& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void PutPixel(Pixels& p, uint32_t x, uint32_t y, uint32_t argb) {
  uint8_t* px = &p.bgra[(size_t(y) * p.width + x) * 4];
  px[0] = uint8_t(argb);
  px[1] = uint8_t(argb >> 8);
  px[2] = uint8_t(argb >> 16);
  px[3] = uint8_t(argb >> 24);
}
}  // namespace

// The middle row of an odd height goes to the bottom band, since height / 2 rounds down: with
// height 5, rows 0 and 1 are top and rows 2 to 4 bottom.
Pixels TwoBands(uint32_t width, uint32_t height, uint32_t top, uint32_t bottom) {
  Pixels p{width, height, Bytes(size_t(width) * height * 4)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) PutPixel(p, x, y, y < height / 2 ? top : bottom);
  return p;
}

Pixels Textured(uint32_t width, uint32_t height, uint32_t seed) {
  Pixels p{width, height, Bytes(size_t(width) * height * 4)};
  uint32_t state = seed;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      // A linear congruential step that wraps modulo 2^32, taken once per pixel in row order. The
      // top byte is used because the low bits of such a generator repeat after short periods.
      state = state * 1664525u + 1013904223u;
      uint32_t noise = state >> 24;
      // Each half is at most 127, so a channel never exceeds 254 and cannot carry into its
      // neighbour. With seed 1 the first noise is 60, and pixel (0,0) becomes r 30, g 82, b 6.
      uint32_t r = ((x * 3 + y) & 255) / 2 + noise / 2;
      uint32_t g = ((x ^ y) & 255) / 2 + (noise * 7 & 255) / 2;
      uint32_t b = ((y * 5) & 255) / 2 + (noise * 13 & 255) / 2;
      PutPixel(p, x, y, 0xFF000000u | (r << 16) | (g << 8) | b);
    }
  return p;
}

Bytes EncodeJpeg(const Pixels& p, bool progressive, int quality) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  // The standard handler ends the process on a fatal error, so there is no failure result to
  // check. It must be set before jpeg_create_compress, which can already report errors.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the output itself and enlarges it as needed; freeing it
  // is left to the caller.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = p.width;
  cinfo.image_height = p.height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and must come before the quality and progression calls
  // because it resets those settings.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(size_t(p.width) * 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint8_t* src = p.At(0, cinfo.next_scanline);
    for (uint32_t x = 0; x < p.width; ++x) {
      row[x * 3 + 0] = src[x * 4 + 2];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 0];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Buffer and size are final only after jpeg_finish_compress, and destroying the compressor does
  // not free the buffer, hence the copy here and the free below.
  Bytes out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

Bytes EncodeTga(const Pixels& p, bool topOrigin) {
  Bytes b(18, 0);
  b[2] = 2;  // uncompressed true-colour
  b[12] = uint8_t(p.width);
  b[13] = uint8_t(p.width >> 8);
  b[14] = uint8_t(p.height);
  b[15] = uint8_t(p.height >> 8);
  b[16] = 32;
  // The low four bits give the number of alpha bits and 0x20 marks a top-left origin, so the byte
  // is 0x08 or 0x28.
  b[17] = uint8_t(8 | (topOrigin ? 0x20 : 0));
  for (uint32_t i = 0; i < p.height; ++i) {
    uint32_t y = topOrigin ? i : p.height - 1 - i;
    const uint8_t* row = p.At(0, y);
    b.insert(b.end(), row, row + size_t(p.width) * 4);
  }
  // TGA 2.0 footer: extension and developer offsets, signature.
  Append32(b, 0);
  Append32(b, 0);
  const char signature[] = "TRUEVISION-XFILE.";
  b.insert(b.end(), signature, signature + sizeof signature);  // with its NUL
  return b;
}

Bytes EncodeBmp(const Pixels& p) {
  // Rounds up to a multiple of 4: width 3 gives 9, then 12; width 4 gives 12 and no padding.
  const uint32_t stride = (p.width * 3 + 3) & ~3u;
  Bytes b;
  b.push_back('B');
  b.push_back('M');
  Append32(b, 54 + stride * p.height);
  Append32(b, 0);
  Append32(b, 54);
  Append32(b, 40);
  Append32(b, p.width);
  // A positive height means that rows are stored bottom-up, which the loop below follows.
  Append32(b, p.height);
  Append16(b, 1);
  Append16(b, 24);
  Append32(b, 0);
  Append32(b, stride * p.height);
  Append32(b, 2835);
  Append32(b, 2835);
  Append32(b, 0);
  Append32(b, 0);
  for (uint32_t i = 0; i < p.height; ++i) {
    const uint8_t* row = p.At(0, p.height - 1 - i);
    // Copies B, G and R and drops the alpha byte.
    for (uint32_t x = 0; x < p.width; ++x) b.insert(b.end(), row + x * 4, row + x * 4 + 3);
    b.resize(b.size() + (stride - p.width * 3), 0);
  }
  return b;
}

// The 128 bytes are the 4-byte magic and a 124-byte header. The size of blocks is not checked
// against width and height.
Bytes EncodeDds(uint32_t width, uint32_t height, const Bytes& blocks) {
  Bytes b(128, 0);
  std::memcpy(b.data(), "DDS ", 4);
  PutLe32(b, 4, 124);
  PutLe32(b, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, size
  PutLe32(b, 12, height);
  PutLe32(b, 16, width);
  PutLe32(b, 20, uint32_t(blocks.size()));
  PutLe32(b, 76, 32);
  PutLe32(b, 80, 0x4);  // fourCC
  std::memcpy(&b[84], "DXT3", 4);
  PutLe32(b, 108, 0x1000);  // a texture
  b.resize(128 + blocks.size());
  if (!blocks.empty()) std::memcpy(&b[128], blocks.data(), blocks.size());
  return b;
}

// The header is 3 magic bytes and eight 32-bit words, so vertices start at byte 35. It has no
// frame count. The vertex count comes from the first frame, so all frames must have the same
// length.
Bytes EncodeFsf(const std::vector<std::vector<Vertex>>& frames,
                const std::vector<uint16_t>& indices) {
  const uint32_t n = frames.empty() ? 0 : uint32_t(frames[0].size());
  Bytes b = {'F', 'S', 'F'};
  Append32(b, 32);
  Append32(b, 3);
  Append32(b, n);
  Append32(b, 0x112);
  Append32(b, 32);
  Append32(b, uint32_t(indices.size()));
  Append32(b, 101);
  Append32(b, 2);
  for (const auto& frame : frames) {
    const auto* raw = reinterpret_cast<const uint8_t*>(frame.data());
    b.insert(b.end(), raw, raw + frame.size() * sizeof(Vertex));
  }
  for (uint16_t i : indices) Append16(b, i);
  return b;
}

// Needs at least one vertex if there are triangles, because indices are taken modulo the vertex
// count. With 8 vertices the indices run 3, 2, 1, 0, 7 and so on, all in range.
Bytes MakeFsf(uint32_t frames, uint32_t vertices, uint32_t triangles) {
  std::vector<std::vector<Vertex>> f(frames);
  for (uint32_t k = 0; k < frames; ++k)
    for (uint32_t i = 0; i < vertices; ++i) {
      float s = float(i) + 1000.0f * float(k);
      f[k].push_back({s, s + 0.25f, -s, 0, 1, 0, float(k), float(i) * 0.5f});
    }
  std::vector<uint16_t> indices;
  for (uint32_t t = 0; t < triangles * 3; ++t) indices.push_back(uint16_t((t * 7 + 3) % vertices));
  return EncodeFsf(f, indices);
}

}  // namespace fixtures
