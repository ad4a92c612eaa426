// The four motion paths. Every named intermediate is a float, and the
// trigonometry is the single-precision one, so both builds place the nodes
// on the same bits.
#include "scene/paths.h"

#include <cmath>

#include "scene/camera.h"
#include "scene/scene_node.h"

namespace scene {

namespace {

// Appending a rotation keeps the translation row untouched, so the curve
// position can simply be added afterwards.
void AddTranslation(core::Matrix* m, float x, float y, float z) {
  m->m[3][0] += x;
  m->m[3][1] += y;
  m->m[3][2] += z;
}
}  // namespace

std::unique_ptr<DS_AnimationBase> LemniscateB::Clone() const {
  return std::make_unique<LemniscateB>(centre, a, b);
}

void LemniscateB::Apply(SceneNode* node, const FrameContext& frame) const {
  const float t = frame.time;
  core::Matrix world = node->base;
  const float u = speed * t;
  const float c = core::Cos(u);
  const float s = core::Sin(u);
  const float d = -2.0f * b * c * s;
  const float cos2u = core::Cos(2.0f * u);
  float heading, x;
  // The turn constant is 1.57, not pi/2: the node's heading is what it was.
  if (c < 0) {
    heading = core::ToSingle(std::atan2(a * cos2u, d) - 1.57);
    x = a * std::fabs(c) * s + centre.x;
  } else {
    heading = core::ToSingle(std::atan2(-a * cos2u, d) + 1.57);
    x = centre.x - a * c * s;
  }
  world = core::Multiply(world, core::RotationY(heading));
  AddTranslation(&world, x, centre.y, centre.z + b * c * std::fabs(c));
  node->world = world;
}

std::unique_ptr<DS_AnimationBase> EllipseS::Clone() const {
  return std::make_unique<EllipseS>(centre, a, b);
}

void EllipseS::Apply(SceneNode* node, const FrameContext& frame) const {
  const float u = speed * frame.time;
  core::Matrix world = node->base;
  // Backwards the model is turned round so that it still swims head first.
  if (u < 0) world = core::Multiply(world, core::RotationY(3.1415927f));
  world = core::Multiply(world, core::RotationY(u));
  AddTranslation(&world, centre.x + a * core::Sin(u), centre.y, centre.z + b * core::Cos(u));
  node->world = world;
}

std::unique_ptr<DS_AnimationBase> EllipseKicking::Clone() const {
  return std::make_unique<EllipseKicking>(centre, a, b);
}

void EllipseKicking::Apply(SceneNode* node, const FrameContext& frame) const {
  const float t = frame.time;
  const float w = t + t;
  const float v = t / 3.0f;
  core::Matrix world = node->base;
  world = core::Multiply(world, core::RotationZ(-core::Cos(w) / 6.0f));
  world = core::Multiply(world, core::RotationY(v));
  AddTranslation(&world, -5.0f * core::Sin(v), 0.5f * core::Sin(w), 10.0f - 10.0f * core::Cos(v));
  node->world = world;
}

std::unique_ptr<DS_AnimationBase> EllipseAroundCam::Clone() const {
  return std::make_unique<EllipseAroundCam>(centre, a, b);
}

void EllipseAroundCam::Apply(SceneNode* node, const FrameContext& frame) const {
  const Camera* camera = frame.camera;
  const core::Vec3 eye = camera ? camera->eye : core::Vec3{};
  // Not moving forward means turned by 3.14 (not pi), and the base is not used.
  core::Matrix world = speed > 0 ? node->base : core::RotationY(3.14f);
  const float u = speed * frame.time;
  world = core::Multiply(world, core::RotationY(u));
  world = core::Multiply(world, core::Translation(eye.x + a * core::Sin(u), eye.y + centre.y,
                                                  eye.z + b * core::Cos(u)));
  node->world = world;
}

std::unique_ptr<DS_AnimationBase> CreateAnimation(int kind, const core::Vec3& centre, float a,
                                                  float b) {
  switch (kind) {
    case 2: return std::make_unique<LemniscateB>(centre, a, b);
    case 3: return std::make_unique<EllipseS>(centre, a, b);
    case 4: return std::make_unique<EllipseKicking>(centre, a, b);
    case 5: return std::make_unique<EllipseAroundCam>(centre, a, b);
    default: return nullptr;
  }
}

}  // namespace scene
