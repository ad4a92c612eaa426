/*
 * Sorts formats by storage: bytes per pixel, or compressed blocks.
 */
#include "gfx/d3d8_types.h"

namespace gfx {

uint32_t BytesPerPixel(Format f) {
  switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::D32:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4:
      return 4;
    case Format::R8G8B8:
      return 3;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::D16:
    case Format::D16_LOCKABLE:
    case Format::D15S1:
      return 2;
    // DXT1 and DXT3 end here too, so check IsBlockCompressed before multiplying a width by the
    // result.
    default:
      return 0;
  }
}

bool IsBlockCompressed(Format f) { return f == Format::DXT1 || f == Format::DXT3; }

}  // namespace gfx
