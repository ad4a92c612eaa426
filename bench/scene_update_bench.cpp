// One frame of the scene's own animation: the creatures' pose and weight
// updates and the node tree update of a root with the scene's ten children,
// with the scene's paths and rates.
#include <benchmark/benchmark.h>

#include "scene/camera.h"
#include "scene/paths.h"
#include "scene/scene_node.h"

namespace {

struct BenchScene {
  scene::SceneNode root;
  scene::MeshNode statics[5];
  scene::MorphMeshNode fish[3];
  scene::KeyframeMeshNode sharks[2];
  scene::Camera camera;

  BenchScene() {
    camera.InitCamera(scene::kBuildEye, scene::kBuildTarget, scene::kCameraUp);
    camera.SetProjection(800, 600, scene::ViewKind::Center);
    scene::SetSwayOffset(37);
    for (auto& s : statics) root.AddChild(&s);
    fish[0].SetSwimRate(2.5f, 0);
    fish[1] = fish[0];
    fish[2] = fish[1];
    fish[0].SetPath(scene::CreateAnimation(5, {0, 1.4f, 0}, 10, 5), 0.1f);
    fish[1].SetPath(scene::CreateAnimation(5, {0, 0.9f, 0}, 5, 10), -0.1f);
    fish[2].SetPath(scene::CreateAnimation(5, {0, -1.5f, 0}, 5, 10), 0.15f);
    for (auto& f : fish) root.AddChild(&f);
    sharks[1].SetPath(scene::CreateAnimation(2, {0, 0, 20}, 15, 15), 0.12f);
    sharks[1].base = core::Scaling(0.0045f, 0.0045f, 0.0045f);
    sharks[1].SetKeyframeRate(0.8f, 0);
    sharks[0].SetPath(scene::CreateAnimation(3, {-14, 4, -4}, 12, 12), 0.15f);
    sharks[0].base = core::Multiply(core::Scaling(0.0055f, 0.0055f, 0.0055f),
                                    core::RotationY(180 * 2 * 3.1415927f / 360));
    sharks[0].SetKeyframeRate(0.9f, 2.0f);
    for (auto& s : sharks) root.AddChild(&s);
  }
};

void BM_SceneFrame(benchmark::State& state) {
  BenchScene s;
  float t = 0;
  for (auto _ : state) {
    s.sharks[0].UpdateKeyframe(t);
    s.sharks[1].UpdateKeyframe(t);
    for (auto& f : s.fish) f.UpdateWeights(t);
    s.root.UpdateNode(nullptr, {nullptr, &s.camera, t});
    benchmark::DoNotOptimize(s.sharks[1].worldViewProjection);
    t += 0.01f;
  }
}
BENCHMARK(BM_SceneFrame);

// The same frame with the camera's sway, which runs before it in the scene.
void BM_SceneFrameWithCamera(benchmark::State& state) {
  BenchScene s;
  float t = 0;
  for (auto _ : state) {
    s.camera.UpdateCamera(t);
    s.sharks[0].UpdateKeyframe(t);
    s.sharks[1].UpdateKeyframe(t);
    for (auto& f : s.fish) f.UpdateWeights(t);
    s.root.UpdateNode(nullptr, {nullptr, &s.camera, t});
    benchmark::DoNotOptimize(s.sharks[1].worldViewProjection);
    t += 0.01f;
  }
}
BENCHMARK(BM_SceneFrameWithCamera);

}  // namespace
