/*
 * Turns pictures into managed textures by preparing a chain of levels and copying each one, row by
 * row, into a locked texture level. A single picture and an asset id both end in
 * CreateTextureFromLevels, which may hand level 0 back to CreateTextureFromImage for conversion;
 * the cube path creates its own texture and fills its six faces. The caller's pointer is written
 * only after the last level is unlocked.
 */
#include "assets/texture_loader.h"

#include <cstring>

#include "assets/mip_chain.h"
#include "assets/picture_prefetch.h"
#include "assets/resource_store.h"
#include "gfx/ref.h"

namespace assets {
namespace {

HRESULT CopyLevel(const Image& level, const gfx::LockedRect& locked) {
  const uint32_t rowBytes = level.RowPitch();
  // Pitch is signed, so the cast lets a negative pitch be refused along with one shorter than a
  // row, before memcpy could write outside the level.
  if (!locked.pBits || locked.Pitch < int32_t(rowBytes)) return D3DERR_INVALIDCALL;
  auto* dst = static_cast<uint8_t*>(locked.pBits);
  // Source rows are packed while the target may pad them: with 8-byte rows and a Pitch of 32, row
  // 2 is read from byte 16 and written at byte 64.
  for (uint32_t row = 0; row < level.RowCount(); ++row)
    std::memcpy(dst + size_t(row) * locked.Pitch, level.data.data() + size_t(row) * rowBytes,
                rowBytes);
  return S_OK;
}

// The format the device gets: the picture's own where it can hold it.
Image ForDevice(gfx::Device* device, Image image) {
  if (!device->SupportsTextureFormat(image.format)) return ToArgb(image);
  return image;
}

}  // namespace

HRESULT CreateTextureFromImage(gfx::Device* device, Image image, bool mipmapped,
                               gfx::Texture** out) {
  if (!device || !out || image.data.empty()) return D3DERR_INVALIDCALL;
  // Converting before filtering gives every level the final format, so CreateTextureFromLevels
  // does not send the chain back here.
  image = ForDevice(device, std::move(image));
  const uint32_t levels = mipmapped ? FullMipLevelCount(image.width, image.height) : 1;
  return CreateTextureFromLevels(device, BuildMipChain(std::move(image), levels), out);
}

HRESULT CreateTextureFromLevels(gfx::Device* device, std::vector<Image> chain,
                                gfx::Texture** out) {
  if (!device || !out || chain.empty() || chain[0].data.empty()) return D3DERR_INVALIDCALL;
  // A device without the picture's format gets it converted, chain and all
  // (A8R8G8B8 is what conversion gives: that one goes to the device as it is).
  if (chain[0].format != gfx::Format::A8R8G8B8 &&
      !device->SupportsTextureFormat(chain[0].format))
    return CreateTextureFromImage(device, std::move(chain[0]), chain.size() > 1, out);
  const uint32_t levels = uint32_t(chain.size());
  // Holds the texture until Detach, so an early return releases a partly filled one and leaves
  // *out untouched.
  gfx::Ref<gfx::Texture> texture;
  HRESULT hr = device->CreateTexture(chain[0].width, chain[0].height, levels, 0, chain[0].format,
                                     gfx::Pool::MANAGED, texture.Put());
  if (FAILED(hr)) return hr;
  if (!texture) return E_FAIL;
  for (uint32_t i = 0; i < levels && SUCCEEDED(hr); ++i) {
    gfx::LockedRect locked;
    hr = texture->LockRect(i, &locked, nullptr, 0);
    if (FAILED(hr)) break;
    hr = CopyLevel(chain[i], locked);
    // A locked level is unlocked even when its copy failed, and the copy's error wins over the
    // unlock's.
    HRESULT unlock = texture->UnlockRect(i);
    if (SUCCEEDED(hr)) hr = unlock;
  }
  if (FAILED(hr)) return hr;
  *out = texture.Detach();
  return S_OK;
}

namespace {

// The job's picture from the current prefetch when a worker has it, or
// prepared here.
PreparedPicture Prepared(const PictureJob& job) {
  PreparedPicture prepared;
  PicturePrefetch* prefetch = CurrentPicturePrefetch();
  if (prefetch && prefetch->Take(job, &prepared)) return prepared;
  AssetBytes bytes = LoadAssetResource(job.id);
  return PreparePicture(job, bytes.data, bytes.size, bool(bytes));
}

}  // namespace

HRESULT CreateTextureFromResource(gfx::Device* device, uint16_t id, gfx::Texture** slot,
                                  bool mipmapped) {
  if (!slot) return D3DERR_INVALIDCALL;
  PreparedPicture prepared = Prepared({id, PictureJob::Kind::Texture, mipmapped, 0});
  if (prepared.found) {
    if (FAILED(prepared.hr)) return prepared.hr;
    HRESULT hr = CreateTextureFromLevels(device, std::move(prepared.levels), slot);
    if (FAILED(hr)) return hr;
  }
  // When the asset was not found nothing has been written, so a slot that came in null gives
  // E_FAIL.
  return *slot ? S_OK : E_FAIL;
}

HRESULT CreateCubeTextureFromFaces(gfx::Device* device, const uint16_t ids[6], uint32_t edge,
                                   gfx::CubeTexture** out) {
  if (!ids || !out || !device || edge == 0 || edge > kMaxImageEdge) return D3DERR_INVALIDCALL;
  const uint32_t levels = FullMipLevelCount(edge, edge);
  gfx::Ref<gfx::CubeTexture> cube;
  HRESULT hr = device->CreateCubeTexture(edge, levels, 0, gfx::Format::A8R8G8B8,
                                         gfx::Pool::MANAGED, cube.Put());
  if (FAILED(hr)) return hr;
  if (!cube) return E_FAIL;
  bool allFaces = true;
  for (uint32_t face = 0; face < 6; ++face) {
    const PreparedPicture prepared = Prepared({ids[face], PictureJob::Kind::CubeFace, true, edge});
    // The size check keeps chain[i] in range below. A skipped face leaves hr alone, so the
    // remaining faces still load; a device error further down gives up the whole cube.
    if (!prepared.found || FAILED(prepared.hr) || prepared.levels.size() != levels) {
      allFaces = false;
      continue;
    }
    const std::vector<Image>& chain = prepared.levels;
    for (uint32_t i = 0; i < levels && SUCCEEDED(hr); ++i) {
      gfx::LockedRect locked;
      hr = cube->LockRect(gfx::CubeFace(face), i, &locked, nullptr, 0);
      if (FAILED(hr)) break;
      hr = CopyLevel(chain[i], locked);
      HRESULT unlock = cube->UnlockRect(gfx::CubeFace(face), i);
      if (SUCCEEDED(hr)) hr = unlock;
    }
    if (FAILED(hr)) return hr;
  }
  *out = cube.Detach();
  // S_FALSE passes SUCCEEDED, so a caller that tests only for failure keeps a cube with skipped
  // faces.
  return allFaces ? S_OK : S_FALSE;
}

}  // namespace assets
