/*
 * Converts between 8-bit RGBA pixels in memory and PNG files through libpng's simplified png_image
 * interface. Writing drops the alpha channel and reading always yields four channels, so a picture
 * written and read back keeps its colours but not its transparency.
 */
#include "platform/linux/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace linuxos {

bool WritePngRgb(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgba, std::string* error) {
  if (rgba.size() != size_t(width) * height * 4 || width == 0 || height == 0) {
    if (error) *error = "picture size does not match its pixels";
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(size_t(width) * height * 3);
  // i steps over four source bytes while j steps over three, so pixel 2 goes from bytes 8 to 10
  // into bytes 6 to 8.
  for (size_t i = 0, j = 0; i < rgba.size(); i += 4, j += 3) {
    rgb[j] = rgba[i];
    rgb[j + 1] = rgba[i + 1];
    rgb[j + 2] = rgba[i + 2];
  }
  if (!png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) {
    if (error) *error = image.message;
    return false;
  }
  return true;
}

bool ReadPngRgba(const std::string& path, uint32_t* width, uint32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    if (error) *error = image.message;
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // PNG_IMAGE_SIZE depends on the format, so the format must be set before the buffer is sized.
  rgba->assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr)) {
    if (error) *error = image.message;
    png_image_free(&image);
    return false;
  }
  *width = image.width;
  *height = image.height;
  return true;
}

}  // namespace linuxos
