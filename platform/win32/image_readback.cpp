#include "platform/win32/image_readback.h"

#include <algorithm>
#include <cstdio>

namespace win32 {
namespace {

// Widens a 5- or 6-bit channel to 8 bits by bit replication, as displays do.
uint8_t Expand(uint32_t v, int bits) {
  v &= (1u << bits) - 1;
  return uint8_t((v << (8 - bits)) | (v >> (2 * bits - 8)));
}

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    ready = true;
  }
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

void PutBe32(std::vector<uint8_t>& out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
}

void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  PutBe32(out, uint32_t(body.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), body.begin(), body.end());
  PutBe32(out, Crc32(&out[start], out.size() - start));
}

}  // namespace

HRESULT ReadBackBuffer(gfx::Device& device, RgbImage* image) {
  gfx::Surface* back = nullptr;
  HRESULT hr = device.GetBackBuffer(0, gfx::BackBufferType::MONO, &back);
  if (FAILED(hr)) return hr;
  gfx::SurfaceDesc desc;
  hr = back->GetDesc(&desc);
  gfx::LockedRect locked;
  if (SUCCEEDED(hr)) hr = back->LockRect(&locked, nullptr, gfx::LockFlags::READONLY);
  if (FAILED(hr)) {
    back->Release();
    return hr;
  }
  image->width = desc.Width;
  image->height = desc.Height;
  image->rgb.assign(size_t(desc.Width) * desc.Height * 3, 0);
  for (uint32_t y = 0; y < desc.Height && SUCCEEDED(hr); ++y) {
    const uint8_t* row = static_cast<const uint8_t*>(locked.pBits) + ptrdiff_t(y) * locked.Pitch;
    uint8_t* out = &image->rgb[size_t(y) * desc.Width * 3];
    for (uint32_t x = 0; x < desc.Width; ++x, out += 3) {
      switch (desc.Format) {
        case gfx::Format::X8R8G8B8:
        case gfx::Format::A8R8G8B8:
          out[0] = row[x * 4 + 2];
          out[1] = row[x * 4 + 1];
          out[2] = row[x * 4 + 0];
          break;
        case gfx::Format::R5G6B5: {
          uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
          out[0] = Expand(v >> 11, 5);
          out[1] = Expand(v >> 5, 6);
          out[2] = Expand(v, 5);
          break;
        }
        case gfx::Format::X1R5G5B5:
        case gfx::Format::A1R5G5B5: {
          uint32_t v = row[x * 2] | (row[x * 2 + 1] << 8);
          out[0] = Expand(v >> 10, 5);
          out[1] = Expand(v >> 5, 5);
          out[2] = Expand(v, 5);
          break;
        }
        default:
          hr = E_FAIL;
          x = desc.Width;
          break;
      }
    }
  }
  back->UnlockRect();
  back->Release();
  return hr;
}

std::vector<uint8_t> EncodePng(const RgbImage& image) {
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  PutBe32(header, image.width);
  PutBe32(header, image.height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
  PutChunk(png, "IHDR", header);

  // Raw scanlines, each led by filter type 0.
  std::vector<uint8_t> raw;
  const size_t stride = size_t(image.width) * 3;
  raw.reserve((stride + 1) * image.height);
  for (uint32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.rgb.begin() + y * stride, image.rgb.begin() + (y + 1) * stride);
  }
  // zlib stream of stored blocks: no compressor needed, any reader inflates it.
  std::vector<uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(uint8_t(n));
    z.push_back(uint8_t(n >> 8));
    z.push_back(uint8_t(~n));
    z.push_back(uint8_t(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});
  return png;
}

bool WritePngFile(const std::string& path, const RgbImage& image) {
  std::vector<uint8_t> png = EncodePng(image);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace win32
