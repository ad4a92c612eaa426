// Textures from image assets, made on the given device: what the kit's
// create-from-file-in-memory does for the saver's pictures, and the sky cube.
#pragma once
#include <cstdint>
#include <vector>

#include "assets/image.h"
#include "gfx/device.h"

namespace assets {

// A managed texture of the picture's own format (DXT3 becomes A8R8G8B8 on a
// device without DXT3), usage 0, with one level or the complete box-filtered
// chain. *out is written only on success.
HRESULT CreateTextureFromImage(gfx::Device* device, Image image, bool mipmapped,
                               gfx::Texture** out);

// The same from a prepared chain (level 0 the picture, one level or the
// complete chain); a device without its format gets level 0 converted and
// filtered again.
HRESULT CreateTextureFromLevels(gfx::Device* device, std::vector<Image> chain,
                                gfx::Texture** out);
// The texture slot is the caller's pointer, null on entry. A missing asset
// gives E_FAIL and leaves the slot alone; a picture that does not decode
// gives E_FAIL, a device failure its code, and the slot stays empty.
HRESULT CreateTextureFromResource(gfx::Device* device, uint16_t id, gfx::Texture** slot,
                                  bool mipmapped);

// A managed A8R8G8B8 cube texture of edge x edge with a complete chain. Face i
// (+X, -X, +Y, -Y, +Z, -Z) is asset ids[i] box-filtered to the edge, and
// every smaller level is filtered from the one above. A face whose asset is
// missing or does not decode stays black and the result is S_FALSE; the
// cube is still handed out. Only a failed creation leaves *out null.
HRESULT CreateCubeTextureFromFaces(gfx::Device* device, const uint16_t ids[6], uint32_t edge,
                                   gfx::CubeTexture** out);

}  // namespace assets
