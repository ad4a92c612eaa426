/*
 * Turns raw fuzz input into checks: one helper drives a decoded image through texture creation,
 * the other cuts bytes into a list of words.
 */
#include "fuzz/fuzz_support.h"

#include "assets/mip_chain.h"
#include "assets/texture_loader.h"
#include "tests/fakes/recording_device.h"

namespace fuzz {

void ExerciseImage(const assets::Image& image) {
  if (image.width == 0 || image.height == 0 || image.width > assets::kMaxImageEdge ||
      image.height > assets::kMaxImageEdge ||
      image.data.size() != size_t(image.RowPitch()) * image.RowCount())
    __builtin_trap();
  // Mip chains of big pictures only cost time; the decoders are the target.
  if (uint64_t(image.width) * image.height > 128 * 128) return;
  for (bool dxt3 : {true, false}) {
    // A new device per pass limits the live-object count below to what this pass created.
    fakes::RecordingDevice device;
    device.SetSupportsDxt3(dxt3);
    gfx::Texture* texture = nullptr;
    HRESULT hr = assets::CreateTextureFromImage(&device, image, true, &texture);
    if (SUCCEEDED(hr) != (texture != nullptr)) __builtin_trap();
    if (texture) {
      if (texture->GetLevelCount() != assets::FullMipLevelCount(image.width, image.height))
        __builtin_trap();
      texture->Release();
    }
    if (device.LiveObjects() != 0) __builtin_trap();
  }
}

std::vector<std::string> SplitArguments(const uint8_t* data, size_t size, const char* program) {
  std::vector<std::string> words(1, program);
  std::string word;
  for (size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(char(data[i]));
    }
  }
  // Bytes after the last NUL form a final word. Stopping at 64 words leaves this empty, so no 65th
  // follows. Input a, NUL, NUL, b gives a, an empty word and b; a closing NUL adds nothing.
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace fuzz
