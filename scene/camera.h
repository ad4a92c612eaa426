// The Scene's camera: a fixed target, an eye that sways on an arc of an
// ellipse with the scene time, and the projection of a single screen or of
// one half of the two-screen panorama. Also the device set-up that ends a
// scene build.
#pragma once
#include <cstdint>

#include "core/math.h"

namespace gfx {
class Device;
}
namespace render {
class Renderer;
}

namespace scene {

// Which part of the picture a unit shows; the values are the settings'.
enum class ViewKind : int32_t { Right = 0, Left = 1, Center = 2 };

struct Camera {
  const char* label = "not set";  // "not set", "right", "left" or "center"
  core::Vec3 eye;
  core::Vec3 target;
  core::Vec3 up;
  core::Matrix view;
  core::Matrix projection;

  void InitCamera(const core::Vec3& eye, const core::Vec3& target, const core::Vec3& up);
  // Width and height of the back buffer. Right and Left give the halves of a
  // panorama twice as wide; anything but those gives the 60 degree view.
  void SetProjection(uint32_t width, uint32_t height, ViewKind kind);
  // New eye for scene time t; target and up stay.
  void UpdateCamera(float t);
};

constexpr core::Vec3 kBuildEye{0, 0, -5};
constexpr core::Vec3 kBuildTarget{0, 0.5f, 8};
constexpr core::Vec3 kCameraUp{0, 1, 0};

// The sway offset shared by every camera of the process, 0 ... 200 s. Drawn
// from the C run-time generator by the first UpdateCamera; SetSwayOffset
// fixes it instead (tests, reproducible clips), ResetSwayOffset forgets it.
float SwayOffset();
void SetSwayOffset(float offset);
void ResetSwayOffset();
bool SwayOffsetDrawn();  // drawn or fixed since the last reset

// Last step of a scene build, on the scene's device: camera at the build
// pose with its projection, fixed transforms, cull mode, stage-0 filters, the
// renderer's device set-up, then light 0 and lighting.
void SetupSceneDevice(gfx::Device* device, Camera* camera, render::Renderer* renderer,
                      uint32_t width, uint32_t height, ViewKind kind);

// Before the device is reset: light 0 goes off again. A reset turns
// every light off anyway, but Wine 8 keeps one of its eight light slots for
// each light still enabled at a reset, and from the ninth build on light 0
// would light nothing.
void ReleaseSceneDevice(gfx::Device* device);

}  // namespace scene
