// Noise and the file encoders: JPEG (libjpeg), TGA, BMP, DDS/DXT3, FSF, PNG.
#include <cstdio>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>

#include "gen.h"

namespace assetgen {

// Computes repeatable noise and writes pictures and meshes as complete files in memory. Noise runs
// from lattice hash to corner gradient to blended cell to weighted octaves, so the same seed and
// point give the same value. The hand-written encoders append their fields low byte first, while
// JPEG and PNG go through their libraries, whose errors come back by longjmp and yield empty
// bytes. DXT3 is both written and read, so encoder and decoder must agree on block layout and
// palette arithmetic.
uint32_t Hash3(int x, int y, int z, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du;
  h ^= uint32_t(x) * 0x8DA6B343u;
  h = (h ^ (h >> 15)) * 0x2C1B3C6Du;
  h ^= uint32_t(y) * 0xD8163841u;
  h = (h ^ (h >> 12)) * 0x297A2D39u;
  h ^= uint32_t(z) * 0xCB1AB31Fu;
  h = (h ^ (h >> 15)) * 0x85EBCA6Bu;
  return h ^ (h >> 16);
}

namespace {

// The remainder of a negative number is negative in C++, hence the second step: -1 with period 4
// gives -1 + 4 = 3. A period of 0 or less turns wrapping off.
inline int Wrap(int a, int p) { return p > 0 ? ((a % p) + p) % p : a; }
// Slope and curvature are zero at 0 and 1, so neighbouring cells join without a crease.
inline double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// 32 gradient directions round the circle, looked up by hash.
struct GradTable {
  double c[32], s[32];
  GradTable() {
    for (int i = 0; i < 32; ++i) c[i] = std::cos(2 * kPi * i / 32), s[i] = std::sin(2 * kPi * i / 32);
  }
};
const GradTable kGrad;

double Grad2(int ix, int iy, double fx, double fy, uint32_t seed) {
  // The top five bits give 0..31, exactly the size of the table; change both together.
  uint32_t h = Hash3(ix, iy, 0, seed) >> 27;
  return kGrad.c[h] * fx + kGrad.s[h] * fy;
}

// Returns the dot product of the offset with the chosen direction; (-1, 1, 0), for instance,
// leaves -fx + fy.
double Grad3(int ix, int iy, int iz, double fx, double fy, double fz, uint32_t seed) {
  // 12 edge directions of a cube, as in classic gradient noise.
  switch (Hash3(ix, iy, iz, seed) % 12) {
    case 0: return fx + fy;
    case 1: return -fx + fy;
    case 2: return fx - fy;
    case 3: return -fx - fy;
    case 4: return fx + fz;
    case 5: return -fx + fz;
    case 6: return fx - fz;
    case 7: return -fx - fz;
    case 8: return fy + fz;
    case 9: return -fy + fz;
    case 10: return fy - fz;
    default: return -fy - fz;
  }
}

}  // namespace

double Noise2(double x, double y, int px, int py, uint32_t seed) {
  // A plain cast would round towards zero. Floor puts -0.3 in cell -1 with fraction 0.7, keeping
  // fractions in 0..1.
  double fx0 = std::floor(x), fy0 = std::floor(y);
  int x0 = int(fx0), y0 = int(fy0);
  double fx = x - fx0, fy = y - fy0;
  // Only the lattice corners wrap, not the fractions. With period 4, x = 3.5 has corners 3 and 0,
  // so the right edge meets the left one.
  int xa = Wrap(x0, px), xb = Wrap(x0 + 1, px), ya = Wrap(y0, py), yb = Wrap(y0 + 1, py);
  double n00 = Grad2(xa, ya, fx, fy, seed), n10 = Grad2(xb, ya, fx - 1, fy, seed);
  double n01 = Grad2(xa, yb, fx, fy - 1, seed), n11 = Grad2(xb, yb, fx - 1, fy - 1, seed);
  double u = Fade(fx), v = Fade(fy);
  // At a cell's centre each corner offset is 0.707 long, so four aligned unit gradients give
  // 0.707, which 1.4 lifts to about 0.99.
  return 1.4 * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

double Fbm2(double x, double y, int period, int octaves, uint32_t seed, double gain) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // A new seed per octave keeps the layers from being scaled copies of one pattern.
    sum += amp * Noise2(x, y, period, period, seed + uint32_t(o) * 101u);
    norm += amp;
    amp *= gain;
    // Period and coordinates double together, so a tile of 4 cells becomes one of 8 and the sum
    // still repeats at the same place.
    x *= 2, y *= 2, period *= 2;
  }
  // Dividing by the summed weights (1.75 for three octaves at gain 0.5) keeps the range of a
  // single octave. At least one octave is required.
  return sum / norm;
}

double Noise3(double x, double y, double z, uint32_t seed) {
  double fx0 = std::floor(x), fy0 = std::floor(y), fz0 = std::floor(z);
  int x0 = int(fx0), y0 = int(fy0), z0 = int(fz0);
  double fx = x - fx0, fy = y - fy0, fz = z - fz0;
  double u = Fade(fx), v = Fade(fy), w = Fade(fz);
  // Indexed z, y, x; the blends below rely on that order.
  double c[2][2][2];
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i)
        c[k][j][i] = Grad3(x0 + i, y0 + j, z0 + k, fx - i, fy - j, fz - k, seed);
  double a = Mix(Mix(c[0][0][0], c[0][0][1], u), Mix(c[0][1][0], c[0][1][1], u), v);
  double b = Mix(Mix(c[1][0][0], c[1][0][1], u), Mix(c[1][1][0], c[1][1][1], u), v);
  return Mix(a, b, w);
}

double Fbm3(double x, double y, double z, int octaves, uint32_t seed, double gain) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise3(x, y, z, seed + uint32_t(o) * 131u);
    norm += amp;
    amp *= gain;
    // Gradient noise is zero at lattice points. An exact factor of 2 would make whole-number
    // points zero in every octave, and with no period to keep the factor need not be whole.
    x *= 2.03, y *= 2.03, z *= 2.03;
  }
  return sum / norm;
}

// Clamping comes before the conversion, so 1.2 becomes 255 instead of wrapping round in the byte.
// The point must lie inside the picture.
void Image::Set(int x, int y, double r, double g, double b, double a) {
  uint8_t* p = At(x, y);
  p[0] = uint8_t(std::lround(Clamp01(r) * 255));
  p[1] = uint8_t(std::lround(Clamp01(g) * 255));
  p[2] = uint8_t(std::lround(Clamp01(b) * 255));
  p[3] = uint8_t(std::lround(Clamp01(a) * 255));
}

namespace {

// Bits above the lower 16 are dropped.
void Put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies the bit pattern, not the value: 1.0f goes out as 00 00 80 3F.
void PutF(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, u);
}

// mgr must stay the first member, because OnJpegError casts a pointer to it back to the whole
// struct.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg's own handler ends the process, and a replacement must not return, so this jumps back
// into EncodeJpeg.
void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

}  // namespace

Bytes EncodeJpeg(const Image& img, bool progressive, int quality) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  // Created before setjmp, so it outlives a jump and is released by the normal return.
  std::vector<uint8_t> row(size_t(img.w) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return {};
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(img.w);
  cinfo.image_height = JDIMENSION(img.h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Reads the input colour space, so that is set first; it also resets transform, quality and scan
  // script, so those choices must follow.
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_ISLOW;  // the exact integer transform: same bytes everywhere
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // The library advances next_scanline with each row written. Alpha is left out.
  while (cinfo.next_scanline < cinfo.image_height) {
    int y = int(cinfo.next_scanline);
    for (int x = 0; x < img.w; ++x) {
      const uint8_t* p = img.At(x, y);
      row[size_t(x) * 3 + 0] = p[0], row[size_t(x) * 3 + 1] = p[1], row[size_t(x) * 3 + 2] = p[2];
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The buffer pointer and size are final only after jpeg_finish_compress. The library allocated
  // the buffer, but freeing it is left to the caller.
  Bytes result(out, out + outSize);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return result;
}

Bytes EncodeTga(const Image& img) {
  Bytes b;
  // No id field, no colour map, type 2 (uncompressed true colour), origin 0, 0.
  b.insert(b.end(), {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Put16(b, uint32_t(img.w));
  Put16(b, uint32_t(img.h));
  b.push_back(32);
  b.push_back(0x08);  // 8 alpha bits, bottom-left origin
  for (int y = img.h - 1; y >= 0; --y)
    for (int x = 0; x < img.w; ++x) {
      const uint8_t* p = img.At(x, y);
      b.insert(b.end(), {p[2], p[1], p[0], p[3]});
    }
  Put32(b, 0);  // no extension area
  Put32(b, 0);  // no developer directory
  const char sig[] = "TRUEVISION-XFILE.";
  b.insert(b.end(), sig, sig + 17);
  b.push_back(0);
  return b;
}

Bytes EncodeBmp(const Image& img) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 and takes 16.
  uint32_t stride = (uint32_t(img.w) * 3 + 3) & ~3u;
  uint32_t data = stride * uint32_t(img.h);
  Bytes b{'B', 'M'};
  // 54 is the 14-byte file header plus the 40-byte info header; the pixels start there.
  Put32(b, 54 + data);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, uint32_t(img.w));
  Put32(b, uint32_t(img.h));  // positive: bottom-up
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, data);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  for (int y = img.h - 1; y >= 0; --y) {
    for (int x = 0; x < img.w; ++x) {
      const uint8_t* p = img.At(x, y);
      b.insert(b.end(), {p[2], p[1], p[0]});
    }
    for (uint32_t pad = uint32_t(img.w) * 3; pad < stride; ++pad) b.push_back(0);
  }
  return b;
}

namespace {

// Takes channels on a 0..255 scale. The clamp matters because end points on the fitted axis can
// fall outside that range.
uint16_t To565(const double c[3]) {
  int r = int(std::lround(Clamp01(c[0] / 255) * 31));
  int g = int(std::lround(Clamp01(c[1] / 255) * 63));
  int b = int(std::lround(Clamp01(c[2] / 255) * 31));
  return uint16_t((r << 11) | (g << 5) | b);
}

// Repeats the top bits in the low ones so that full scale is reached: 31 becomes 248 + 7 = 255.
void From565(uint16_t v, int c[3]) {
  int r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
  c[0] = (r << 3) | (r >> 2), c[1] = (g << 2) | (g >> 4), c[2] = (b << 3) | (b >> 2);
}

// One DXT3 block: explicit 4-bit alpha, then a four-colour block whose end
// points lie on the principal axis of the opaque texels.
void EncodeBlock(const uint8_t px[16][4], uint8_t out[16]) {
  for (int i = 0; i < 8; ++i) {
    // Rounds to the nearest of 16 levels: 128 gives 2047 / 255 = 8. The even texel takes the low
    // half of the byte.
    int a0 = (px[2 * i][3] * 15 + 127) / 255, a1 = (px[2 * i + 1][3] * 15 + 127) / 255;
    out[i] = uint8_t(a0 | (a1 << 4));
  }
  // Weight colours by alpha so the cut-out parts do not pull the palette.
  double mean[3] = {0, 0, 0}, wsum = 0;
  for (int i = 0; i < 16; ++i) {
    // The small weight instead of 0 keeps wsum above zero in a fully transparent block.
    double w = px[i][3] > 0 ? 1.0 : 0.01;
    for (int c = 0; c < 3; ++c) mean[c] += w * px[i][c];
    wsum += w;
  }
  for (double& m : mean) m /= wsum;
  // Upper triangle of the symmetric matrix: rr, rg, rb, gg, gb, bb.
  double cov[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 16; ++i) {
    double w = px[i][3] > 0 ? 1.0 : 0.01;
    double d[3] = {px[i][0] - mean[0], px[i][1] - mean[1], px[i][2] - mean[2]};
    cov[0] += w * d[0] * d[0], cov[1] += w * d[0] * d[1], cov[2] += w * d[0] * d[2];
    cov[3] += w * d[1] * d[1], cov[4] += w * d[1] * d[2], cov[5] += w * d[2] * d[2];
  }
  double axis[3] = {1, 1, 1};
  // Power iteration: repeated multiplication turns the vector towards the direction of greatest
  // colour spread.
  for (int it = 0; it < 8; ++it) {
    double n[3] = {cov[0] * axis[0] + cov[1] * axis[1] + cov[2] * axis[2],
                   cov[1] * axis[0] + cov[3] * axis[1] + cov[4] * axis[2],
                   cov[2] * axis[0] + cov[4] * axis[1] + cov[5] * axis[2]};
    double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A block of one colour has no spread; stopping here avoids a division by zero.
    if (l < 1e-9) break;
    for (int c = 0; c < 3; ++c) axis[c] = n[c] / l;
  }
  double lo = 1e30, hi = -1e30;
  for (int i = 0; i < 16; ++i) {
    if (px[i][3] == 0) continue;
    double t = (px[i][0] - mean[0]) * axis[0] + (px[i][1] - mean[1]) * axis[1] +
               (px[i][2] - mean[2]) * axis[2];
    lo = std::min(lo, t), hi = std::max(hi, t);
  }
  // With no visible texel lo and hi keep their start values, so both end points fall back to the
  // mean.
  if (lo > hi) lo = hi = 0;
  double e0[3], e1[3];
  for (int c = 0; c < 3; ++c) e0[c] = mean[c] + axis[c] * hi, e1[c] = mean[c] + axis[c] * lo;
  uint16_t c0 = To565(e0), c1 = To565(e1);
  // Must precede the palette, since the texel indices refer to this order.
  if (c0 < c1) std::swap(c0, c1);
  int pal[4][3];
  From565(c0, pal[0]);
  From565(c1, pal[1]);
  for (int c = 0; c < 3; ++c) {
    pal[2][c] = (2 * pal[0][c] + pal[1][c]) / 3;
    pal[3][c] = (pal[0][c] + 2 * pal[1][c]) / 3;
  }
  uint32_t bits = 0;
  for (int i = 0; i < 16; ++i) {
    int best = 0, bestD = 1 << 30;
    for (int k = 0; k < 4; ++k) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += (px[i][c] - pal[k][c]) * (px[i][c] - pal[k][c]);
      if (d < bestD) bestD = d, best = k;
    }
    if (c0 == c1) best = 0;
    // Two bits per texel, row by row: texel 5 occupies bits 10 and 11.
    bits |= uint32_t(best) << (2 * i);
  }
  out[8] = uint8_t(c0), out[9] = uint8_t(c0 >> 8), out[10] = uint8_t(c1), out[11] = uint8_t(c1 >> 8);
  for (int i = 0; i < 4; ++i) out[12 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

Bytes EncodeDdsDxt3(const Image& img) {
  Bytes b{'D', 'D', 'S', ' '};
  Put32(b, 124);
  Put32(b, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
  Put32(b, uint32_t(img.h));
  Put32(b, uint32_t(img.w));
  // 16 bytes per 4 x 4 block, so 64 x 64 gives 256 * 16 = 4096.
  Put32(b, uint32_t(img.w / 4 * img.h / 4 * 16));
  Put32(b, 0);  // depth
  Put32(b, 0);  // mip count: no stored levels
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  Put32(b, 0x4);  // DDPF_FOURCC
  b.insert(b.end(), {'D', 'X', 'T', '3'});
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  Put32(b, 0x1000);  // DDSCAPS_TEXTURE
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (int by = 0; by < img.h; by += 4)
    for (int bx = 0; bx < img.w; bx += 4) {
      uint8_t px[16][4], out[16];
      // Column i % 4, row i / 4. Each block reads 16 texels, so both sides must be multiples of 4.
      for (int i = 0; i < 16; ++i) std::memcpy(px[i], img.At(bx + i % 4, by + i / 4), 4);
      EncodeBlock(px, out);
      b.insert(b.end(), out, out + 16);
    }
  return b;
}

Image DecodeDxt3(const Bytes& dds) {
  if (dds.size() < 128) return {};
  auto rd = [&](size_t o) {
    return uint32_t(dds[o]) | uint32_t(dds[o + 1]) << 8 | uint32_t(dds[o + 2]) << 16 |
           uint32_t(dds[o + 3]) << 24;
  };
  int h = int(rd(12)), w = int(rd(16));
  // Checked before allocating or reading blocks; failure gives an empty picture. An 8 x 8 picture
  // needs 128 + 4 * 16 = 192 bytes.
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || dds.size() < 128 + size_t(w / 4) * (h / 4) * 16) return {};
  Image img(w, h);
  size_t o = 128;
  for (int by = 0; by < h; by += 4)
    for (int bx = 0; bx < w; bx += 4, o += 16) {
      int pal[4][3];
      uint16_t c0 = uint16_t(dds[o + 8] | dds[o + 9] << 8), c1 = uint16_t(dds[o + 10] | dds[o + 11] << 8);
      From565(c0, pal[0]);
      From565(c1, pal[1]);
      for (int c = 0; c < 3; ++c) {
        // Same truncating division as in EncodeBlock, so the colours shown are those the encoder
        // compared against.
        pal[2][c] = (2 * pal[0][c] + pal[1][c]) / 3;
        pal[3][c] = (pal[0][c] + 2 * pal[1][c]) / 3;
      }
      uint32_t bits = rd(o + 12);
      for (int i = 0; i < 16; ++i) {
        uint8_t* p = img.At(bx + i % 4, by + i / 4);
        int k = (bits >> (2 * i)) & 3;
        int a = (dds[o + i / 2] >> (4 * (i & 1))) & 15;
        p[0] = uint8_t(pal[k][0]), p[1] = uint8_t(pal[k][1]), p[2] = uint8_t(pal[k][2]);
        // 17 spreads 0..15 over 0..255 exactly: 8 becomes 136, 15 becomes 255.
        p[3] = uint8_t(a * 17);
      }
    }
  return img;
}

Bytes EncodeFsf(const Mesh& m) {
  Bytes b{'F', 'S', 'F'};
  Put32(b, 32);
  Put32(b, 3);
  // The count is that of one frame; frames follow back to back, so they must be equally long.
  Put32(b, uint32_t(m.VertexCount()));
  Put32(b, 0x112);
  Put32(b, 32);
  Put32(b, uint32_t(m.idx.size()));
  Put32(b, 101);
  Put32(b, 2);
  for (const auto& f : m.frames)
    for (const Vertex& v : f) {
      PutF(b, v.p.x), PutF(b, v.p.y), PutF(b, v.p.z);
      PutF(b, v.n.x), PutF(b, v.n.y), PutF(b, v.n.z);
      PutF(b, v.u), PutF(b, v.v);
    }
  // Indices are stored in 16 bits, so vertex numbers must stay below 65536.
  for (uint32_t i : m.idx) Put16(b, i);
  return b;
}

Bytes EncodePng(const Image& img) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  Bytes out;
  // libpng errors in the calls below land here, and out, built earlier, is still destroyed
  // normally.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // The lambda captures nothing, as libpng takes a plain function pointer; it reaches out through
  // the io pointer.
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t len) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), data, data + len);
      },
      nullptr);
  png_set_IHDR(png, info, png_uint_32(img.w), png_uint_32(img.h), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Image rows are already packed RGBA, so they go in without a copy.
  for (int y = 0; y < img.h; ++y) png_write_row(png, const_cast<png_bytep>(img.At(0, y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace assetgen
