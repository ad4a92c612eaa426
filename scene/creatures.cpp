// Creature animation without a skeleton: the fish blend three frames with
// weights that follow a sine, the sharks cross-fade four key poses in a loop.
// Both are pure functions of scene time.
#include <cmath>

#include "core/math.h"
#include "gfx/device.h"
#include "scene/scene_node.h"

namespace scene {

namespace {
constexpr uint32_t kVertexStride = 32;
}

void MorphMeshNode::SetSwimRate(float rate, float newPhase) {
  angularRate = 2.0f * rate;
  phase = newPhase;
}

void MorphMeshNode::UpdateWeights(float t) {
  const float argument = angularRate * t + phase;
  const float s = core::Sin(argument);
  const float magnitude = std::fabs(s);
  if (s > 0) {
    weights[0] = magnitude;
    weights[1] = 1.0f - magnitude;
    weights[2] = 0;
  } else {
    weights[2] = magnitude;
    weights[1] = 1.0f - magnitude;
    weights[0] = 0;
  }
  weights[3] = 0;
}

void MorphMeshNode::BindFrameStreams(gfx::Device* device) const {
  if (!device) return;
  device->SetIndices(indices.buffer.Get(), 0);
  for (uint32_t k = 0; k < 3; ++k)
    device->SetStreamSource(k, frames[k].buffer.Get(), kVertexStride);
}

void KeyframeMeshNode::SetKeyframeRate(float rate, float newPhase) {
  poseRate = rate;
  phase = newPhase;
}

void KeyframeMeshNode::UpdateKeyframe(float t) {
  const float v = poseRate * t + phase;
  float f = 0, k = 0;
  if (!std::isfinite(v)) {
    f = 0;
    k = 0;
  } else if (v >= 0) {
    float whole = 0;
    f = std::modf(v, &whole);
    k = std::fmod(whole, 4.0f);  // == int(whole) % 4, without overflowing an int
  } else {
    // Scene time, rates and phases are never negative in the scene; should v
    // be, keep the loop going backwards instead of selecting no pose.
    const float whole = std::floor(v);
    f = v - whole;
    k = std::fmod(whole, 4.0f);
    if (k < 0) k += 4.0f;
  }
  blend[0] = 1.0f - f;
  blend[1] = f;
  poseIndex = static_cast<int32_t>(k);
}

void KeyframeMeshNode::BindPoseStreams(gfx::Device* device) const {
  if (!device) return;
  const int32_t k = ((poseIndex % 4) + 4) % 4;
  device->SetIndices(indices.buffer.Get(), 0);
  device->SetStreamSource(0, poses[k].buffer.Get(), kVertexStride);
  device->SetStreamSource(1, poses[k + 1].buffer.Get(), kVertexStride);
}

}  // namespace scene
