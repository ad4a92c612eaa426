// Motion paths: small polymorphic objects that place a node on a closed
// curve in the horizontal plane for a frame's scene time. A path keeps no
// time of its own, so motion is a pure function of that time and never drifts.
#pragma once
#include <memory>

#include "core/math.h"
#include "scene/frame_context.h"

namespace scene {

class SceneNode;

class DS_AnimationBase {
 public:
  DS_AnimationBase(const core::Vec3& centre, float a, float b) : a(a), b(b), centre(centre) {}
  virtual ~DS_AnimationBase() = default;

  // Same class, centre, a and b; speed 0.
  virtual std::unique_ptr<DS_AnimationBase> Clone() const = 0;
  // Overwrites node->world for the frame's time from node->base.
  virtual void Apply(SceneNode* node, const FrameContext& frame) const = 0;
  virtual void SetSpeed(float speed) {}

  float speed = 0;  // radians per second of scene time; the sign sets the direction
  float a = 0;      // semi-axis along X
  float b = 0;      // semi-axis along Z
  core::Vec3 centre;

 protected:
  DS_AnimationBase(const DS_AnimationBase&) = default;
};

// Figure eight through the centre: x swings by +-a/2, z by +-b.
class LemniscateB : public DS_AnimationBase {
 public:
  using DS_AnimationBase::DS_AnimationBase;
  std::unique_ptr<DS_AnimationBase> Clone() const override;
  void Apply(SceneNode* node, const FrameContext& frame) const override;
  void SetSpeed(float s) override { speed = s; }
};

// Ellipse around a fixed centre, starting at centre + (0, 0, b).
class EllipseS : public DS_AnimationBase {
 public:
  using DS_AnimationBase::DS_AnimationBase;
  std::unique_ptr<DS_AnimationBase> Clone() const override;
  void Apply(SceneNode* node, const FrameContext& frame) const override;
  void SetSpeed(float s) override { speed = s; }
};

// A fixed rocking loop around (0, 0, 10); ignores speed, a, b and centre.
class EllipseKicking : public EllipseS {
 public:
  using EllipseS::EllipseS;
  std::unique_ptr<DS_AnimationBase> Clone() const override;
  void Apply(SceneNode* node, const FrameContext& frame) const override;
};

// Ellipse around the frame camera's eye; centre.y is the height offset.
class EllipseAroundCam : public EllipseS {
 public:
  using EllipseS::EllipseS;
  std::unique_ptr<DS_AnimationBase> Clone() const override;
  void Apply(SceneNode* node, const FrameContext& frame) const override;
};

// Kinds 2 LemniscateB, 3 EllipseS, 4 EllipseKicking, 5 EllipseAroundCam;
// any other kind gives none.
std::unique_ptr<DS_AnimationBase> CreateAnimation(int kind, const core::Vec3& centre, float a,
                                                  float b);

}  // namespace scene
