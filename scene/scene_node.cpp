// Nodes: the per-frame update, path ownership, and copies that share their
// device objects by reference count.
#include "scene/scene_node.h"

#include "assets/fsf_mesh.h"
#include "assets/texture_loader.h"
#include "scene/camera.h"

namespace scene {

namespace {

void ShareStream(assets::VertexStream& to, const assets::VertexStream& from) {
  to.Replace(from.buffer, from.vertexCount);
}
void ShareIndices(assets::IndexHolder& to, const assets::IndexHolder& from) {
  to.Replace(from.buffer, from.triangleCount);
}

// The slot is released first: a rebuild loads into the same node.
void LoadTexture(gfx::Texture*& slot, uint16_t id, bool mipmapped) {
  gfx::SafeRelease(slot);
  assets::CreateTextureFromResource(id, &slot, mipmapped);
}

}  // namespace

// SceneNode -----------------------------------------------------------------

SceneNode::SceneNode()
    : world(core::Identity()),
      worldView(core::Identity()),
      worldViewProjection(core::Identity()),
      base(core::Identity()) {}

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
  path.reset();
  if (given) path = given->Clone();
  given.reset();
  if (path) path->SetSpeed(speed);
}

void SceneNode::AddChild(SceneNode* node) { children.push_back(node); }

void SceneNode::UpdateNode(const SceneNode* parent) {
  if (path) {
    path->Apply(this);
  } else {
    world = base;
  }
  if (parent) world = core::Multiply(world, parent->world);
  for (SceneNode* child : children) child->UpdateNode(this);
  // After the children: theirs and ours belong to the same camera pose either way.
  if (const Camera* camera = CurrentCamera()) {
    worldView = core::Multiply(world, camera->view);
    worldViewProjection = core::Multiply(worldView, camera->projection);
  } else {
    worldView = world;
    worldViewProjection = world;
  }
}

// MeshNode ------------------------------------------------------------------

MeshNode::MeshNode(const MeshNode& other)
    : SceneNode(other),
      primitiveType(other.primitiveType),
      primitiveCount(other.primitiveCount) {
  ShareStream(vertices, other.vertices);
  ShareIndices(indices, other.indices);
  gfx::ReplaceRef(texture, other.texture);
}

MeshNode& MeshNode::operator=(const MeshNode& other) {
  SceneNode::operator=(other);
  ShareStream(vertices, other.vertices);
  ShareIndices(indices, other.indices);
  gfx::ReplaceRef(texture, other.texture);
  primitiveType = other.primitiveType;
  primitiveCount = other.primitiveCount;
  return *this;
}

MeshNode::~MeshNode() {
  vertices.Release();
  indices.Release();
  gfx::SafeRelease(texture);
}

void MeshNode::Load(uint16_t meshId, uint16_t textureId, bool mipmapped) {
  LoadTexture(texture, textureId, mipmapped);
  assets::LoadMeshResource(meshId, &vertices, &indices);
  primitiveType = gfx::PrimitiveType::TRIANGLELIST;
  primitiveCount = 0;
}

// MorphMeshNode -------------------------------------------------------------

MorphMeshNode::MorphMeshNode(const MorphMeshNode& other)
    : SceneNode(other), angularRate(other.angularRate), phase(other.phase) {
  ShareIndices(indices, other.indices);
  for (int k = 0; k < 3; ++k) ShareStream(frames[k], other.frames[k]);
  for (int i = 0; i < 4; ++i) weights[i] = other.weights[i];
  gfx::ReplaceRef(texture, other.texture);
}

MorphMeshNode& MorphMeshNode::operator=(const MorphMeshNode& other) {
  SceneNode::operator=(other);
  ShareIndices(indices, other.indices);
  for (int k = 0; k < 3; ++k) ShareStream(frames[k], other.frames[k]);
  for (int i = 0; i < 4; ++i) weights[i] = other.weights[i];
  angularRate = other.angularRate;
  phase = other.phase;
  gfx::ReplaceRef(texture, other.texture);
  return *this;
}

MorphMeshNode::~MorphMeshNode() {
  indices.Release();
  for (auto& frame : frames) frame.Release();
  gfx::SafeRelease(texture);
}

void MorphMeshNode::Load(uint16_t meshId, uint16_t textureId, bool mipmapped) {
  LoadTexture(texture, textureId, mipmapped);
  uint32_t stride = 0, vertexCount = 0, triangleCount = 0;
  gfx::VertexBuffer* buffers[3] = {};
  gfx::IndexBuffer* indexBuffer = nullptr;
  if (FAILED(assets::ReadFsfMesh3(meshId, &stride, &vertexCount, &triangleCount, buffers,
                                  &indexBuffer)))
    return;
  indices.Replace(indexBuffer, triangleCount);
  gfx::SafeRelease(indexBuffer);
  for (int k = 0; k < 3; ++k) {
    frames[k].Replace(buffers[k], vertexCount);
    gfx::SafeRelease(buffers[k]);
  }
}

// KeyframeMeshNode ----------------------------------------------------------

KeyframeMeshNode::KeyframeMeshNode(const KeyframeMeshNode& other)
    : SceneNode(other),
      poseRate(other.poseRate),
      phase(other.phase),
      poseIndex(other.poseIndex) {
  ShareIndices(indices, other.indices);
  for (int k = 0; k < 5; ++k) ShareStream(poses[k], other.poses[k]);
  for (int i = 0; i < 4; ++i) blend[i] = other.blend[i];
  gfx::ReplaceRef(texture, other.texture);
}

KeyframeMeshNode& KeyframeMeshNode::operator=(const KeyframeMeshNode& other) {
  SceneNode::operator=(other);
  ShareIndices(indices, other.indices);
  for (int k = 0; k < 5; ++k) ShareStream(poses[k], other.poses[k]);
  for (int i = 0; i < 4; ++i) blend[i] = other.blend[i];
  poseRate = other.poseRate;
  phase = other.phase;
  poseIndex = other.poseIndex;
  gfx::ReplaceRef(texture, other.texture);
  return *this;
}

KeyframeMeshNode::~KeyframeMeshNode() {
  indices.Release();
  for (auto& pose : poses) pose.Release();
  gfx::SafeRelease(texture);
}

void KeyframeMeshNode::Load(uint16_t baseMeshId, uint16_t textureId, bool mipmapped) {
  LoadTexture(texture, textureId, mipmapped);
  // The four index lists are identical; each load replaces the holder's buffer.
  for (uint16_t k = 0; k < 4; ++k)
    assets::LoadMeshResource(static_cast<uint16_t>(baseMeshId + k), &poses[k], &indices);
  ShareStream(poses[4], poses[0]);
}

}  // namespace scene
