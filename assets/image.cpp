/*
 * Measures, allocates and converts pictures, and routes encoded data to a decoder by its first
 * bytes. ImageBytes decides which sizes and formats are accepted; AllocateImage relies on it
 * before sizing the data by row pitch and row count.
 */
#include "assets/image.h"

#include <cstring>

#include "assets/dxt3.h"

namespace assets {

uint32_t Image::RowPitch() const {
  // Partial blocks count as whole ones: width 5 gives 2 blocks, 32 bytes.
  if (format == gfx::Format::DXT3) return (width + 3) / 4 * 16;
  return width * gfx::BytesPerPixel(format);
}

uint32_t Image::RowCount() const {
  return format == gfx::Format::DXT3 ? (height + 3) / 4 : height;
}

size_t ImageBytes(uint32_t width, uint32_t height, gfx::Format format) {
  // Checked first, so the sums and products below cannot overflow.
  if (width == 0 || height == 0 || width > kMaxImageEdge || height > kMaxImageEdge) return 0;
  if (format == gfx::Format::DXT3) return size_t((width + 3) / 4) * ((height + 3) / 4) * 16;
  if (gfx::BytesPerPixel(format) != 4) return 0;
  return size_t(width) * height * 4;
}

bool AllocateImage(uint32_t width, uint32_t height, gfx::Format format, Image* out) {
  if (ImageBytes(width, height, format) == 0) return false;
  out->width = width;
  out->height = height;
  out->format = format;
  // assign, unlike resize, also clears pixels left in a reused picture.
  out->data.assign(size_t(out->RowPitch()) * out->RowCount(), 0);
  return true;
}

HRESULT DecodeImage(const uint8_t* data, size_t size, Image* out) {
  if (!data || !out) return E_FAIL;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) return DecodeJpeg(data, size, out);
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, size, out);
  if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return DecodeDds(data, size, out);
  return DecodeTga(data, size, out);
}

Image ToArgb(const Image& image) {
  Image out;
  if (image.format == gfx::Format::DXT3) {
    // If allocation is refused, the result is an empty picture.
    if (AllocateImage(image.width, image.height, gfx::Format::A8R8G8B8, &out))
      DecodeDxt3(image.data.data(), image.width, image.height, out.data.data());
    return out;
  }
  out = image;
  if (image.format == gfx::Format::X8R8G8B8) {
    out.format = gfx::Format::A8R8G8B8;
    // Byte 3 of each B,G,R,A pixel is alpha.
    for (size_t i = 3; i < out.data.size(); i += 4) out.data[i] = 0xFF;
  }
  return out;
}

}  // namespace assets
