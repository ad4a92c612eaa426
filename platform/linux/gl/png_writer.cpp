/*
 * Forwards the Linux PNG write and read calls unchanged to the shared png functions, which fill
 * the outputs and *error and decide the result returned.
 */
#include "platform/linux/gl/png_writer.h"

#include "platform/common/png_writer.h"

namespace linuxos {

bool WritePngRgb(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgba, std::string* error) {
  return png::WritePngFromRgba(path, width, height, rgba, error);
}

bool ReadPngRgba(const std::string& path, uint32_t* width, uint32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error) {
  return png::ReadPngRgba(path, width, height, rgba, error);
}

}  // namespace linuxos
