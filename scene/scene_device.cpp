// The device set-up at the end of a scene build (declared with the camera,
// scene/camera.h). It calls into the renderer, so it belongs to the scene
// above the renderer, not to the nodes and camera below it.
#include "gfx/device.h"
#include "render/renderer.h"
#include "scene/camera.h"

namespace scene {

void SetupSceneDevice(gfx::Device* device, Camera* camera, render::Renderer* renderer,
                      uint32_t width, uint32_t height, ViewKind kind) {
  if (!camera) return;
  camera->InitCamera(kBuildEye, kBuildTarget, kCameraUp);
  camera->SetProjection(width, height, kind);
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

void ReleaseSceneDevice(gfx::Device* device) {
  if (device) device->LightEnable(0, false);
}

}  // namespace scene
