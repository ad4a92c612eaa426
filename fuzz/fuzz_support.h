// Shared by the fuzz targets: serves the input as one asset, and exercises a
// decoded picture the way texture creation does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/run_state.h"
#include "assets/image.h"
#include "assets/resource_store.h"

namespace fuzz {

// Every known id yields the input. Installed with a fresh run state around
// each input, so that no input sees what the one before left.
class InputAsset : public assets::AssetSource {
 public:
  InputAsset(const uint8_t* data, size_t size) : data_(data), size_(uint32_t(size)) {}
  assets::AssetBytes Find(uint16_t) override { return {data_, size_}; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  app::RunStateScope run_{[this](app::RunState& s) {
    s = app::RunState{};
    s.assetSource = this;
  }};
};

// Checks the picture's invariants, then makes a mipmapped texture of it on a
// recording device (both with and without DXT3) and checks nothing leaks.
// Traps on any violation.
void ExerciseImage(const assets::Image& image);

// A command line from the input: the program name, then the arguments the
// input separates with NUL bytes (at most 63 of them).
std::vector<std::string> SplitArguments(const uint8_t* data, size_t size, const char* program);

}  // namespace fuzz
