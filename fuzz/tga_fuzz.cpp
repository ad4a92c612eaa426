// Fuzzes the TGA decoder: any input is decoded or refused, never read out
// of bounds; what decodes must make a valid texture.
#include "assets/image.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  assets::Image image;
  if (SUCCEEDED(assets::DecodeTga(data, size, &image))) fuzz::ExerciseImage(image);
  else if (!image.data.empty()) __builtin_trap();  // a refusal leaves the output alone
  return 0;
}
