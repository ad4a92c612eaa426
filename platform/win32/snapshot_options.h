// Options of the snapshot tool, the same on both builds:
//   --time T --size WxH [--seed N] [--view center|left|right]
//   [--brightness B] [--speed S] --out FILE.png
#pragma once
#include <cstdint>
#include <string>

namespace win32 {

struct SnapshotOptions {
  double time = 0;         // application time T in seconds, 0..86400
  uint32_t width = 0, height = 0;
  uint32_t seed = 1;       // srand seed of the scene build (1: the run-time's initial state)
  int viewKind = 2;        // ViewKind: 0 right, 1 left, 2 center
  int brightness = 3;      // "Caustic Lighting", 1..9
  int speed = 5;           // "Dorodur Speed", 1..9
  std::string out;
};

// argv[1..argc-1]; false with a message in *error on anything malformed.
bool ParseSnapshotOptions(int argc, const char* const* argv, SnapshotOptions* options,
                          std::string* error);

extern const char kSnapshotUsage[];

}  // namespace win32
