// The scene's object model: nodes with four matrices, an owned motion path
// and a child list; the three mesh node classes on top of it; the draw lists.
// Nodes live by value in their Scene: parents, draw lists and the root hold
// plain pointers and never free a node. Buffers and textures are held by
// gfx::Ref: copies share them, and the last holder releases them.
#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "assets/mesh_buffers.h"
#include "core/math.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "scene/frame_context.h"
#include "scene/paths.h"

namespace scene {

class SceneNode {
 public:
  SceneNode();
  // Copies the matrices and the child list; the path becomes a Clone (or none).
  SceneNode(const SceneNode& other);
  SceneNode& operator=(const SceneNode& other);
  virtual ~SceneNode();

  // Keeps a Clone of path (destroying the previous one), destroys the given
  // object and sets the speed on the clone. A null path leaves the node still.
  void SetPath(std::unique_ptr<DS_AnimationBase> path, float speed);
  void AddChild(SceneNode* node);
  // World from the path or base (times the parent's world), then the children
  // in list order, then worldView and worldViewProjection with the frame's camera.
  void UpdateNode(const SceneNode* parent, const FrameContext& frame);

  core::Matrix world;
  core::Matrix worldView;
  core::Matrix worldViewProjection;
  core::Matrix base;
  std::unique_ptr<DS_AnimationBase> path;
  std::list<SceneNode*> children;
};

// Seabed and scenery: one vertex stream, one index list, one texture.
class MeshNode : public SceneNode {
 public:
  // Texture first, then the geometry of the mesh; indexed triangle list.
  void Load(gfx::Device* device, uint16_t meshId, uint16_t textureId, bool mipmapped);

  assets::VertexStream vertices{};
  gfx::PrimitiveType primitiveType = gfx::PrimitiveType::TRIANGLESTRIP;
  uint32_t primitiveCount = 0;  // non-indexed draws only (quads: 2)
  assets::IndexHolder indices{};
  gfx::Ref<gfx::Texture> texture;
  // Where it hides its clockwise triangles behind its near side: a closed
  // surface, wound counter-clockwise outside, that a device may cull
  // without a visible change.
  bool hidesClockwise = false;
};

// The fish: three vertex frames blended by weights that follow a sine.
class MorphMeshNode : public SceneNode {
 public:
  void Load(gfx::Device* device, uint16_t meshId, uint16_t textureId, bool mipmapped);
  void SetSwimRate(float rate, float phase);
  void UpdateWeights(float t);
  // Index buffer and frames 0, 1, 2 on streams 0, 1, 2 of the device drawing it.
  void BindFrameStreams(gfx::Device* device) const;

  assets::IndexHolder indices{};
  assets::VertexStream frames[3]{};
  float weights[4] = {0, 0, 0, 0};  // w0, w1, w2, 0: vertex program constant c24
  float angularRate = 2.0f;         // twice the rate given to SetSwimRate
  float phase = 0;
  gfx::Ref<gfx::Texture> texture;
};

// The sharks: four key poses stepped through in a loop, each cross-faded into
// the next; pose 4 refers to pose 0's buffer so pose 3 blends into pose 0.
class KeyframeMeshNode : public SceneNode {
 public:
  // Poses from meshes baseMeshId ... baseMeshId + 3.
  void Load(gfx::Device* device, uint16_t baseMeshId, uint16_t textureId, bool mipmapped);
  void SetKeyframeRate(float rate, float phase);
  void UpdateKeyframe(float t);
  // Index buffer, pose k on stream 0 and pose k + 1 on stream 1.
  void BindPoseStreams(gfx::Device* device) const;

  assets::IndexHolder indices{};
  assets::VertexStream poses[5]{};
  float blend[4] = {0, 0, 0, 0};  // 1 - f, f, unused, unused: constant c24
  float poseRate = 2.0f;          // key poses per second
  float phase = 0;                // in key poses
  int32_t poseIndex = 0;          // k, 0 ... 3
  gfx::Ref<gfx::Texture> texture;
};

// Draw lists: non-owning pointers, appended at the end, drawn first to last.
template <typename Node>
using DrawList = std::vector<Node*>;

}  // namespace scene
