// The PNG writer of both snapshot tools, on libpng: 8-bit RGB, rows pulled
// one at a time from the caller so that no second copy of a large picture
// is made. A failed write never costs the user a file: the picture goes to a
// new file beside the target, which replaces the target only when every byte
// is on disk; the tool removes nothing but that file of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace png {

// Fills rgb (width * 3 bytes) with row y, top row first; false stops the
// write (a read failure or an interruption) and the target stays as it was.
using RowSource = std::function<bool(uint32_t y, uint8_t* rgb)>;

// False with a message in *error (when given) on any failure. A target that
// exists but is not a regular file (a directory, a device) is refused.
bool WritePng(const std::string& path, uint32_t width, uint32_t height, const RowSource& rows,
              std::string* error);

// Rows of a picture held as RGBA bytes, top row first (the alpha is
// dropped); keepGoing, when given, is asked before each row.
RowSource RgbaRows(const std::vector<uint8_t>& rgba, uint32_t width,
                   std::function<bool()> keepGoing = {});

// Rows of RGBA bytes, top row first (the alpha is dropped).
bool WritePngFromRgba(const std::string& path, uint32_t width, uint32_t height,
                      const std::vector<uint8_t>& rgba, std::string* error);

// Any PNG back as RGBA, top row first (tests and reference comparisons).
bool ReadPngRgba(const std::string& path, uint32_t* width, uint32_t* height,
                 std::vector<uint8_t>* rgba, std::string* error);

}  // namespace png
