// Camera, two-screen panorama projection, the process-wide sway offset and
// the device set-up at the end of a scene build.
#include "scene/camera.h"

#include <cmath>

#include "core/crt_rand.h"
#include "gfx/current.h"
#include "gfx/device.h"
#include "render/renderer.h"

namespace scene {

namespace {
Camera* g_currentCamera = nullptr;
bool g_swayDrawn = false;
float g_swayOffset = 0;

constexpr float kNear = 1.0f, kFar = 2000.0f;
constexpr float kCenterFov = 1.0471976f;  // 60 degrees
constexpr float kSideFov = 0.7330383f;    // 42 degrees
}  // namespace

Camera* CurrentCamera() { return g_currentCamera; }
void SetCurrentCamera(Camera* camera) { g_currentCamera = camera; }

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

void SetupSceneDevice(Camera* camera, render::Renderer* renderer, uint32_t width,
                      uint32_t height, ViewKind kind) {
  if (!camera) return;
  camera->InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  camera->SetProjection(width, height, kind);
  gfx::Device* device = gfx::CurrentDevice();
  if (!device) return;
  const core::Matrix identity = core::Identity();
  device->SetTransform(gfx::TransformState::WORLD, &identity);
  device->SetTransform(gfx::TransformState::PROJECTION, &camera->projection);
  device->SetRenderState(gfx::RenderState::CULLMODE, gfx::CULL::NONE);
  device->SetTextureStageState(0, gfx::TextureStageState::MINFILTER, gfx::TEXF::LINEAR);
  device->SetTextureStageState(0, gfx::TextureStageState::MAGFILTER, gfx::TEXF::LINEAR);
  device->SetTextureStageState(0, gfx::TextureStageState::MIPFILTER, gfx::TEXF::LINEAR);
  if (renderer) renderer->SetupRendererDevice();

  gfx::Light light{};
  light.Type = gfx::LightType::DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 0};
  light.Specular = {1, 1, 1, 0};
  light.Direction = {1, -1, 0};
  device->SetLight(0, &light);
  device->LightEnable(0, true);
  device->SetRenderState(gfx::RenderState::LIGHTING, 1);
}

void ReleaseSceneDevice() {
  if (gfx::Device* device = gfx::CurrentDevice()) device->LightEnable(0, false);
}

}  // namespace scene
