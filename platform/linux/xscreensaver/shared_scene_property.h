// The shared scene of app/shared_scene.h kept where every instance on one X
// display finds it: a property of the first screen's root window, read and
// written under a server grab so that two instances starting together agree
// on who was first. Each instance is known by a token: an unmapped window
// of its own connection, which the server destroys when the process ends
// however it ends, so a crashed instance's entry is dropped by the next.
#pragma once
#include <string>

#include "app/shared_scene.h"

struct _XDisplay;

namespace linuxos {

class SharedSceneProperty {
 public:
  SharedSceneProperty() = default;
  SharedSceneProperty(const SharedSceneProperty&) = delete;
  SharedSceneProperty& operator=(const SharedSceneProperty&) = delete;
  // Leaves the record: the last instance to leave removes the property.
  ~SharedSceneProperty();

  // Joins the display's record, or starts it; false without a display.
  bool Join(const char* displayName);
  const app::SharedScene& Scene() const { return scene_; }
  // Seconds of the shared clock now.
  double Seconds() const;
  // The ticks per frame every instance draws (app/frame_ticks.h): the most
  // that any member of the record asks for, own included; 1 while no other
  // member asks (alone). Publishes own on this instance's token, where the
  // others read it; a value another client wrote counts as no more than
  // kMaxStride.
  uint32_t AgreeStride(uint32_t own);
  static constexpr uint32_t kMaxStride = 200;  // a frame a second

 private:
  _XDisplay* display_ = nullptr;
  unsigned long token_ = 0, atom_ = 0, strideAtom_ = 0;
  uint32_t published_ = 0;
  app::SharedScene scene_;
  std::string boot_;
  int64_t startNs_ = 0;
};

// The machine's boot (its monotonic clock's epoch); "unknown" when unreadable.
std::string BootId();
// CLOCK_MONOTONIC in nanoseconds: the steady clock every process on the machine shares.
int64_t MonotonicNs();

}  // namespace linuxos
