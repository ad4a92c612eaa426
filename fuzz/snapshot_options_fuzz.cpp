// Fuzzes the snapshot tools' option parser: the input is a command line,
// arguments separated by NUL bytes. Anything is parsed or refused with a
// message; what is accepted is within the documented ranges.
#include <string>
#include <vector>

#include "app/snapshot_options.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = fuzz::SplitArguments(data, size, "marevia-snapshot");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  app::SnapshotOptions o;
  std::string error;
  if (app::ParseSnapshotOptions(int(argv.size()), argv.data(), &o, &error)) {
    if (!error.empty() || !(o.time >= 0 && o.time <= app::kMaxSnapshotTime) || o.width < 1 ||
        o.width > app::kMaxSnapshotEdge || o.height < 1 || o.height > app::kMaxSnapshotEdge ||
        o.viewKind < 0 || o.viewKind > 2 || o.brightness < 1 || o.brightness > 9 ||
        o.speed < 1 || o.speed > 9 || o.out.empty())
      __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
