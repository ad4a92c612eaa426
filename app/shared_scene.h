// What the saver's instances on one display share so that their screens show
// one moment: the origin of the scene clock, the seed of the scene builds and
// the camera sway's time offset, with the instances still running. The first
// instance publishes it, the others join, the last one to leave clears it.
// Stored as text (the X back-end keeps it in a root-window property); any
// text that is not exactly this record is treated as no record.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct SharedScene {
  std::string boot;      // the machine's boot: the origin counts on its monotonic clock
  int64_t originNs = 0;  // when the first instance started
  uint32_t seed = 0;     // what every scene build seeds the generator with
  float swayOffset = 0;  // seconds, 0 ... 200
  std::vector<uint32_t> members;  // tokens of the running instances
};

std::string FormatSharedScene(const SharedScene& scene);
bool ParseSharedScene(std::string_view text, SharedScene* out);

// The record an instance starting alone publishes: its boot and clock, the
// calendar seed, and the sway offset the generator gives that seed first.
SharedScene FreshSharedScene(std::string boot, int64_t nowNs, uint32_t calendarSeconds);

// Joining: the stored text (none: nullopt) with its members that are no
// longer alive dropped; a record with no live member is stale and replaced by
// fresh. The result, with me among its members, is what to store and use.
SharedScene JoinSharedScene(const std::optional<std::string>& stored,
                            const std::function<bool(uint32_t)>& alive, SharedScene fresh,
                            uint32_t me);
// Leaving: the record without me and without members no longer alive, or
// nullopt when no one is left (clear it).
std::optional<SharedScene> LeaveSharedScene(const std::optional<std::string>& stored,
                                            const std::function<bool(uint32_t)>& alive,
                                            uint32_t me);

// Seconds of the shared clock at local monotonic time nowNs: from the
// record's origin on the same boot, else from this instance's own start
// (another machine's clock is not ours).
double SharedSceneSeconds(const SharedScene& scene, const std::string& boot, int64_t ownStartNs,
                          int64_t nowNs);

}  // namespace app
