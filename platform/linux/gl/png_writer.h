// The Linux names of the shared PNG writer (platform/common/png_writer.h):
// rows of RGBA bytes (top row first) as an 8-bit RGB PNG, and one read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace linuxos {

bool WritePngRgb(const std::string& path, uint32_t width, uint32_t height,
                 const std::vector<uint8_t>& rgba, std::string* error);
bool ReadPngRgba(const std::string& path, uint32_t* width, uint32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error);

}  // namespace linuxos
