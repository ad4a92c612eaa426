// xscreensaver runs one hack per monitor, each in a window over its monitor
// and nothing else telling which: the window's place among the server's
// monitors gives the view it draws, and the display's shared scene gives the
// clock, seed and sway, so that the monitors show one picture of one moment.
// Pairs with x_monitors.h, shared_scene_property.h and app/panorama.h.
#pragma once
#include "platform/linux/xscreensaver/shared_scene_property.h"

namespace app {
class CVivevScreensaver;
}

namespace linuxos {

class LinuxSaverOs;

class HackPanorama {
 public:
  // Before Startup: places the saver's unit by its window and has it follow
  // the shared scene. A display the record cannot be kept on leaves the
  // instance drawing on its own clock; nothing waits for another instance.
  // Its frames are drawn for the shared clock's ticks and presented when due;
  // with MAREVIA_PRESENT_LOG=FILE each present appends a line to FILE:
  // "marevia-present pid P tick K moment SECONDS shown SECONDS stride S own O
  // view left|right|center"
  // (the moment the picture shows and the shared time it was presented, both
  // in seconds of the shared clock, the scene time being the moment times the
  // speed factor; the ticks per frame agreed and those this instance needs;
  // the half it draws).
  void Join(LinuxSaverOs& os, unsigned long window, app::CVivevScreensaver& saver);
  ~HackPanorama();

 private:
  SharedSceneProperty shared_;
  int log_ = -1;
};

}  // namespace linuxos
