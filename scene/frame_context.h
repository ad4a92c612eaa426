// What one frame of one unit is drawn from: the unit's device, the camera of
// its scene and the scene time. The application builds it once per unit per
// frame and hands it down through the scene's update and draw to the nodes,
// their paths and the renderer; none of them reads a device, camera or time
// from anywhere else, so two units drawn in one frame cannot mix theirs.
#pragma once

namespace gfx {
class Device;
}

namespace scene {

struct Camera;

struct FrameContext {
  gfx::Device* device = nullptr;
  const Camera* camera = nullptr;  // null: the nodes keep their world matrices
  float time = 0;                  // scene time, seconds
};

}  // namespace scene
