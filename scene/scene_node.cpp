// Nodes: the per-frame update, path ownership, and the mesh loads.
#include "scene/scene_node.h"

#include "assets/fsf_mesh.h"
#include "assets/texture_loader.h"
#include "scene/camera.h"

namespace scene {

namespace {

// The slot is released first: a rebuild loads into the same node.
void LoadTexture(gfx::Device* device, gfx::Ref<gfx::Texture>& slot, uint16_t id, bool mipmapped) {
  assets::CreateTextureFromResource(device, id, slot.Put(), mipmapped);
}

}  // namespace

// SceneNode -----------------------------------------------------------------

SceneNode::SceneNode()
    : world(core::Identity()),
      worldView(core::Identity()),
      worldViewProjection(core::Identity()),
      base(core::Identity()) {}

// The child list is copied as plain pointers, so original and copy name the same child nodes. If
// both are updated, those children are updated under each parent in turn and end with the matrices
// of the later one.
SceneNode::SceneNode(const SceneNode& other)
    : world(other.world),
      worldView(other.worldView),
      worldViewProjection(other.worldViewProjection),
      base(other.base),
      path(other.path ? other.path->Clone() : nullptr),
      children(other.children) {}

SceneNode& SceneNode::operator=(const SceneNode& other) {
  if (this == &other) return *this;
  world = other.world;
  worldView = other.worldView;
  worldViewProjection = other.worldViewProjection;
  base = other.base;
  path = other.path ? other.path->Clone() : nullptr;
  children = other.children;
  return *this;
}

SceneNode::~SceneNode() = default;

void SceneNode::SetPath(std::unique_ptr<DS_AnimationBase> given, float speed) {
  // The old path goes even when null is given, which puts the node back on base at the next
  // update.
  path.reset();
  if (given) path = given->Clone();
  given.reset();
  if (path) path->SetSpeed(speed);
}

// No check for duplicates: a node added twice is updated twice per frame. The node must outlive
// this list or be cleared from it first.
void SceneNode::AddChild(SceneNode* node) { children.push_back(node); }

void SceneNode::UpdateNode(const SceneNode* parent, const FrameContext& frame) {
  if (path) {
    path->Apply(this, frame);
  } else {
    world = base;
  }
  // The node's own transform stands on the left and the parent's on the right, the same order as
  // world, view and projection below. The parent's world must already be final, which is why the
  // recursion comes after this line.
  if (parent) world = core::Multiply(world, parent->world);
  // Children read only this node's world, so worldView may still be last frame's here. A node
  // placed in its own subtree would recurse without end.
  for (SceneNode* child : children) child->UpdateNode(this, frame);
  // After the children: theirs and ours belong to the same camera pose either way.
  if (const Camera* camera = frame.camera) {
    worldView = core::Multiply(world, camera->view);
    worldViewProjection = core::Multiply(worldView, camera->projection);
  } else {
    // Without a camera, view and projection count as identity.
    worldView = world;
    worldViewProjection = world;
  }
}

// MeshNode ------------------------------------------------------------------

void MeshNode::Load(gfx::Device* device, uint16_t meshId, uint16_t textureId, bool mipmapped) {
  LoadTexture(device, texture, textureId, mipmapped);
  assets::LoadMeshResource(device, meshId, &vertices, &indices);
  primitiveType = gfx::PrimitiveType::TRIANGLELIST;
  // Zero because this mesh is drawn indexed; its geometry arrives in vertices and indices above.
  primitiveCount = 0;
}

// MorphMeshNode -------------------------------------------------------------

void MorphMeshNode::Load(gfx::Device* device, uint16_t meshId, uint16_t textureId, bool mipmapped) {
  LoadTexture(device, texture, textureId, mipmapped);
  uint32_t stride = 0, vertexCount = 0, triangleCount = 0;
  gfx::VertexBuffer* buffers[3] = {};
  gfx::IndexBuffer* indexBuffer = nullptr;
  // On failure the node keeps its earlier indices and frames, though the texture slot has already
  // been reloaded.
  if (FAILED(assets::ReadFsfMesh3(device, meshId, &stride, &vertexCount, &triangleCount, buffers,
                                  &indexBuffer)))
    return;
  // One triangle count goes with the index buffer and one vertex count with all three frames,
  // since the same indices address each frame.
  indices = {gfx::Ref<gfx::IndexBuffer>::Adopt(indexBuffer), triangleCount};
  for (int k = 0; k < 3; ++k)
    frames[k] = {gfx::Ref<gfx::VertexBuffer>::Adopt(buffers[k]), vertexCount};
}

// KeyframeMeshNode ----------------------------------------------------------

void KeyframeMeshNode::Load(gfx::Device* device, uint16_t baseMeshId, uint16_t textureId,
                            bool mipmapped) {
  LoadTexture(device, texture, textureId, mipmapped);
  // The four index lists are identical; each load replaces the holder's buffer.
  for (uint16_t k = 0; k < 4; ++k)
    assets::LoadMeshResource(device, static_cast<uint16_t>(baseMeshId + k), &poses[k], &indices);
  // Must follow the loop, so that it shares the newly loaded pose 0 and not the buffer of an
  // earlier load. With poseIndex 3, streams 0 and 1 take poses 3 and 4.
  poses[4] = poses[0];
}

}  // namespace scene
