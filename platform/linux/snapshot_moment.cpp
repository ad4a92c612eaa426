// The moment itself: the portable moment renderer on the OpenGL device.
#include "platform/linux/snapshot_moment.h"

#include "app/moment.h"

namespace snapshot {

uint32_t FrameCount(double time) { return app::MomentFrameCount(time); }

HRESULT RenderMoment(gfx::Device& device, core::VirtualClock& clock,
                     const SnapshotOptions& options) {
  app::MomentOptions m;
  m.time = options.time;
  m.seed = options.seed;
  m.view = scene::ViewKind(int(options.view));
  m.brightness = options.brightness;
  m.speed = options.speed;
  return app::RenderMoment(device, options.width, options.height, m);
}

}  // namespace snapshot
