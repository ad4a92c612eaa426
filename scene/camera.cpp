// Camera, two-screen panorama projection and the process-wide sway offset.
#include "scene/camera.h"

#include <cmath>

#include "core/crt_rand.h"

namespace scene {

namespace {
bool g_swayDrawn = false;
float g_swayOffset = 0;

constexpr float kNear = 1.0f, kFar = 2000.0f;
constexpr float kCenterFov = 1.0471976f;  // 60 degrees
constexpr float kSideFov = 0.7330383f;    // 42 degrees
}  // namespace

float SwayOffset() {
  // Drawn once for the whole process, so both screens of a panorama sway together.
  if (!g_swayDrawn) {
    g_swayOffset = core::ToSingle(core::CrtRand() / 32767.0 * 200.0);
    g_swayDrawn = true;
  }
  return g_swayOffset;
}
void SetSwayOffset(float offset) {
  g_swayOffset = offset;
  g_swayDrawn = true;
}
void ResetSwayOffset() {
  g_swayOffset = 0;
  g_swayDrawn = false;
}
bool SwayOffsetDrawn() { return g_swayDrawn; }

void Camera::InitCamera(const core::Vec3& e, const core::Vec3& t, const core::Vec3& u) {
  eye = e;
  target = t;
  up = u;
  view = core::LookAtRH(eye, target, up);
  label = "not set";
}

void Camera::SetProjection(uint32_t width, uint32_t height, ViewKind kind) {
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  switch (kind) {
    case ViewKind::Right: label = "right"; break;
    case ViewKind::Left: label = "left"; break;
    case ViewKind::Center: label = "center"; break;
    default: break;
  }
  if (kind == ViewKind::Right || kind == ViewKind::Left) {
    // One half of a 2w-wide panorama: shift by a screen width, then restore
    // the horizontal scale of a single screen.
    projection = core::PerspectiveFovRH(kSideFov, 2.0f * w / h, kNear, kFar);
    const float shift = kind == ViewKind::Left ? 1.0f : -1.0f;
    projection = core::Multiply(projection, core::Translation(shift, 0, 0));
    projection.m[0][0] *= 2.0f;
  } else {
    projection = core::PerspectiveFovRH(kCenterFov, w / h, kNear, kFar);
  }
}

void Camera::UpdateCamera(float t) {
  const float a = SwayOffset() + t;
  const float b = core::ToSingle(a / 15.3);
  const float u = core::ToSingle(core::Sin(b) * 3.14 / 1.4);
  eye = core::Vec3{-10.0f * core::Sin(u), 1.0f, 11.0f - 15.0f * core::Cos(u)};
  view = core::LookAtRH(eye, target, up);
}

}  // namespace scene
