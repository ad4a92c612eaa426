// JPEG through libjpeg. libjpeg reports fatal errors by calling error_exit,
// whose default ends the process; ours jumps back and the decode fails.
// Warnings (corrupt or truncated entropy data) fail the decode as well, so a
// damaged asset is refused rather than drawn half grey.
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include "assets/image.h"

namespace assets {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) OnError(cinfo);  // a warning: the data is corrupt
}

void Silent(j_common_ptr) {}

// Whether size bytes can hold one bit for each MCU the header declares.
bool FitsInput(const jpeg_decompress_struct& cinfo, size_t size) {
  const uint64_t h = uint64_t(cinfo.max_h_samp_factor) * 8, v = uint64_t(cinfo.max_v_samp_factor) * 8;
  if (h == 0 || v == 0) return false;
  const uint64_t mcus = ((cinfo.image_width + h - 1) / h) * ((cinfo.image_height + v - 1) / v);
  return mcus <= uint64_t(size) * 8;
}

// Everything touched after setjmp lives in the caller's frame or in cinfo,
// so nothing needs to be volatile and no C++ object is skipped by longjmp.
bool Decode(jpeg_decompress_struct* cinfo, ErrorManager* err, const uint8_t* data, size_t size,
            Image* image) {
  cinfo->err = jpeg_std_error(&err->base);
  err->base.error_exit = OnError;
  err->base.emit_message = OnMessage;
  err->base.output_message = Silent;
  if (setjmp(err->jump)) return false;
  jpeg_create_decompress(cinfo);
  jpeg_mem_src(cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return false;
  if (cinfo->image_width == 0 || cinfo->image_height == 0 ||
      cinfo->image_width > kMaxImageEdge || cinfo->image_height > kMaxImageEdge)
    return false;
  if (cinfo->jpeg_color_space != JCS_GRAYSCALE && cinfo->jpeg_color_space != JCS_YCbCr &&
      cinfo->jpeg_color_space != JCS_RGB)
    return false;
  // Before libjpeg allocates its buffers and we the picture: a Huffman-coded
  // scan spends at least one bit on every block, and the first scan covers
  // at least one block per MCU, so the input must hold that many bits.
  // (Arithmetic coding, which no asset uses, has no such floor: refused.)
  if (cinfo->arith_code || !FitsInput(*cinfo, size)) return false;
  // BGRA writes the device's byte order directly, with opaque alpha.
  cinfo->out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(cinfo);
  if (cinfo->output_components != 4 || !AllocateImage(cinfo->output_width, cinfo->output_height,
                                                      gfx::Format::X8R8G8B8, image))
    return false;
  const uint32_t pitch = image->RowPitch();
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = image->data.data() + size_t(cinfo->output_scanline) * pitch;
    if (jpeg_read_scanlines(cinfo, &row, 1) != 1) return false;
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
  if (!data || !out || size < 4 || size > 0x7FFFFFFF) return E_FAIL;
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  Image image;
  bool ok = Decode(&cinfo, &err, data, size, &image);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) return E_FAIL;
  *out = std::move(image);
  return S_OK;
}

}  // namespace assets
