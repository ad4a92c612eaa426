// Options of the snapshot tool, one parser for both builds:
//   --time T --size WxH [--seed N] [--view center|left|right]
//   [--brightness B] [--speed S] [--sway S] [--water frames|moment] --out FILE.png
// With the seed, sway offset and moment of a shared scene record and its
// instances' present log, and --water moment, it draws what an instance
// showed.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/moment.h"

namespace app {

struct SnapshotOptions {
  double time = 0;         // application time T in seconds, 0..86400
  uint32_t width = 0, height = 0;  // each 1..8192
  uint32_t seed = 1;       // replaces the calendar seed of the scene build
  int viewKind = 2;        // ViewKind: 0 right, 1 left, 2 center
  int brightness = settings::SpecOf(settings::Setting::CausticLighting).defaultNumber;  // in the setting's range
  int speed = settings::SpecOf(settings::Setting::DorodurSpeed).defaultNumber;
  std::optional<float> sway;  // seconds 0..200, or the record's 0x float bits
  bool waterFromMoment = false;
  std::string out;
};

constexpr double kMaxSnapshotTime = 86400;
constexpr uint32_t kMaxSnapshotEdge = 8192;

// argv[1..argc-1]; false with a message in *error on anything malformed.
// *options starts from the defaults.
bool ParseSnapshotOptions(int argc, const char* const* argv, SnapshotOptions* options,
                          std::string* error);

// The moment the options ask for (without a progress callback).
MomentOptions ToMomentOptions(const SnapshotOptions& options);

extern const char kSnapshotUsage[];

// Interruption, shared by the platforms: their handlers (SIGINT and SIGTERM,
// the console's Ctrl-C) record the signal here; 0 means run on. Safe to call
// from a signal handler or another thread.
void RequestSnapshotStop(int signal);
int SnapshotStopSignal();

// Adds to m the tool's progress callback: stops when a stop was requested,
// and for runs longer than a minute of application time writes progress
// lines on standard error (at most one a second).
void AttachSnapshotProgress(MomentOptions* m);

// Exit status of an interrupted run: 128 + the signal, as shells report it.
int SnapshotStopStatus();

}  // namespace app
