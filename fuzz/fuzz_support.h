// Shared by the fuzz targets: serves the input as one asset, and exercises a
// decoded picture the way texture creation does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/image.h"
#include "assets/resource_store.h"

namespace fuzz {

// Installs itself as the asset source; every known id yields the input.
class InputAsset : public assets::AssetSource {
 public:
  InputAsset(const uint8_t* data, size_t size) : data_(data), size_(uint32_t(size)) {
    assets::SetAssetSource(this);
  }
  ~InputAsset() override { assets::SetAssetSource(nullptr); }
  assets::AssetBytes Find(uint16_t) override { return {data_, size_}; }

 private:
  const uint8_t* data_;
  uint32_t size_;
};

// Checks the picture's invariants, then makes a mipmapped texture of it on a
// recording device (both with and without DXT3) and checks nothing leaks.
// Traps on any violation.
void ExerciseImage(const assets::Image& image);

// A command line from the input: the program name, then the arguments the
// input separates with NUL bytes (at most 63 of them).
std::vector<std::string> SplitArguments(const uint8_t* data, size_t size, const char* program);

}  // namespace fuzz
