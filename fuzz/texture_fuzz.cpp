// Fuzzes the picture paths of the scene: DecodeImage, CreateTextureFromResource
// (one level and mipmapped, with and without DXT3), CreateCubeTextureFromFaces
// with every face from the input, and ResampleBox to sizes the input picks.
// Slots and results follow their documented contracts and nothing leaks.
#include "assets/image.h"
#include "assets/mip_chain.h"
#include "assets/texture_loader.h"
#include "fuzz/fuzz_support.h"
#include "gfx/ref.h"
#include "tests/fakes/recording_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose the sizes; the rest is the asset.
  const uint32_t edge = 1u + data[0] % 16, resampleW = 1u + data[1] % 48,
                 resampleH = 1u + (data[1] / 48) % 48;
  const uint8_t* asset = data + 2;
  const size_t assetSize = size - 2;
  fuzz::InputAsset input(asset, assetSize);

  assets::Image image;
  if (SUCCEEDED(assets::DecodeImage(asset, assetSize, &image))) {
    if (uint64_t(image.width) * image.height <= 128 * 128) {
      const assets::Image resampled = assets::ResampleBox(assets::ToArgb(image), resampleW, resampleH);
      if (resampled.width != resampleW || resampled.height != resampleH ||
          resampled.data.size() != size_t(resampleW) * resampleH * 4)
        __builtin_trap();
    }
  } else if (!image.data.empty()) {
    __builtin_trap();
  }

  for (bool dxt3 : {true, false}) {
    fakes::RecordingDevice device;
    device.SetSupportsDxt3(dxt3);
    for (bool mipmapped : {false, true}) {
      if (mipmapped && uint64_t(image.width) * image.height > 64 * 64) continue;
      gfx::Ref<gfx::Texture> slot;
      const HRESULT hr = assets::CreateTextureFromResource(&device, 102, slot.Put(), mipmapped);
      if (SUCCEEDED(hr) != (slot != nullptr)) __builtin_trap();
    }
    // Each face decodes the input again: kept to small pictures for speed.
    if (image.width && uint64_t(image.width) * image.height <= 64 * 64) {
      const uint16_t faces[6] = {163, 164, 165, 166, 167, 168};
      gfx::Ref<gfx::CubeTexture> cube;
      const HRESULT hr = assets::CreateCubeTextureFromFaces(&device, faces, edge, cube.Put());
      if (!cube || FAILED(hr)) __builtin_trap();
      if (cube->GetLevelCount() != assets::FullMipLevelCount(edge, edge)) __builtin_trap();
    }
    device.ReleaseBindings();
    if (device.LiveObjects() != 0) __builtin_trap();
  }
  return 0;
}
