// Monitors for a shell on the fakes: n screens of 1024 x 768 side by side
// from x = 0 (the first is the primary), each with a standard adapter.
#pragma once
#include <string>

#include "tests/fakes/fake_os.h"
#include "tests/fakes/scripted_graphics.h"

namespace fakes {

inline void AddMonitors(FakeOs& os, ScriptedGraphics& g, int n) {
  for (int i = 0; i < n; ++i) {
    FakeMonitor m;
    m.deviceString = "Display " + std::to_string(i + 1);
    m.stateFlags = os::DisplayDeviceFlags::ATTACHED_TO_DESKTOP |
                   (i == 0 ? os::DisplayDeviceFlags::PRIMARY_DEVICE : 0);
    m.rect = {1024 * i, 0, 1024 * (i + 1), 768};
    m.handle = 0x100 + os::MonitorHandle(i);
    os.monitors.push_back(m);
    g.adapters.push_back(StandardAdapter(1024, 768, m.handle));
  }
}

}  // namespace fakes
