// Nodes: path ownership, the update order, copies that share device objects,
// and the mesh loads.
#include "scene/scene_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/camera.h"
#include "tests/fakes/recording_device.h"
#include "tests/scene/fixtures.h"

namespace scene {
namespace {

// A path that counts its instances and reports what it saw when applied.
struct ProbeLog {
  // Raised in the constructor and lowered in the destructor, so a test can tell when a path dies.
  int alive = 0;
  std::vector<std::string> applied;
  core::Matrix parentWorldView;  // as seen by the probe with a watched parent
  core::Matrix parentWorld;
};

// Stands in for a real path so that ownership and update order can be seen from outside. It writes
// into a ProbeLog that its clones share and that must outlive them; the tests declare the log
// before the nodes, so the nodes and their paths die first.
class ProbePath : public DS_AnimationBase {
 public:
  ProbePath(ProbeLog* log, const char* name, const SceneNode* watched = nullptr)
      : DS_AnimationBase({}, 0, 0), log_(log), name_(name), watched_(watched) {
    ++log_->alive;
  }
  ~ProbePath() override { --log_->alive; }
  std::unique_ptr<DS_AnimationBase> Clone() const override {
    // Goes through the constructor so that the clone is counted too; the speed is not handed over.
    return std::make_unique<ProbePath>(log_, name_, watched_);
  }
  void Apply(SceneNode* node, const FrameContext&) const override {
    log_->applied.push_back(name_);
    if (watched_) {
      log_->parentWorld = watched_->world;
      log_->parentWorldView = watched_->worldView;
    }
    // Ignores the base and moves by 1 along x, so that depth in a tree can be read from the world:
    // each probe on the way from the root adds 1.
    node->world = core::Translation(1, 0, 0);
  }
  void SetSpeed(float s) override { speed = s; }

 private:
  ProbeLog* log_;
  const char* name_;
  const SceneNode* watched_;
};

void ExpectMatrixEq(const core::Matrix& a, const core::Matrix& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(a.m[r][c], b.m[r][c]) << r << "," << c;
}

class NodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.InitCamera(kBuildEye, kBuildTarget, kCameraUp);
    camera.SetProjection(800, 600, ViewKind::Center);
  }
  // Gives a record or slot a new object of which it holds the only reference.
  void Fill(assets::VertexStream& s, uint32_t count) {
    // The count is just a mark to look for in a copy; the buffer stays 96 bytes whatever count is
    // asked for, so these meshes are not for drawing.
    s.vertexCount = count;
    device.CreateVertexBuffer(96, 0, 0, gfx::Pool::MANAGED, s.buffer.Put());
  }
  void Fill(assets::IndexHolder& h, uint32_t count) {
    h.triangleCount = count;
    device.CreateIndexBuffer(6, 0, gfx::Format::INDEX16, gfx::Pool::MANAGED, h.buffer.Put());
  }
  void Fill(gfx::Ref<gfx::Texture>& t) {
    device.CreateTexture(2, 2, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::MANAGED, t.Put());
  }

  fakes::RecordingDevice device;
  Camera camera;
  // Made before SetUp runs, but it holds pointers, so it sees the camera as SetUp leaves it.
  const FrameContext frame{&device, &camera, 0};
};

TEST_F(NodeTest, SetPathKeepsACloneAndDestroysWhatItWasGiven) {
  ProbeLog log;
  SceneNode node;
  // The argument is cloned and the given path is gone by the end of the statement; the speed has
  // to be set on the clone, since Clone leaves it behind.
  node.SetPath(std::make_unique<ProbePath>(&log, "first"), 0.5f);
  EXPECT_EQ(log.alive, 1);  // the clone only
  ASSERT_NE(node.path, nullptr);
  EXPECT_EQ(node.path->speed, 0.5f);

  node.SetPath(std::make_unique<ProbePath>(&log, "second"), 0.25f);
  EXPECT_EQ(log.alive, 1);
  EXPECT_EQ(node.path->speed, 0.25f);

  node.SetPath(nullptr, 1);
  EXPECT_EQ(log.alive, 0);
  EXPECT_EQ(node.path, nullptr);
  node.base = core::Scaling(2, 2, 2);
  node.UpdateNode(nullptr, frame);
  ExpectMatrixEq(node.world, node.base);

  // An unknown factory kind leaves the node still.
  node.SetPath(CreateAnimation(9, {}, 1, 1), 1);
  EXPECT_EQ(node.path, nullptr);
}

TEST_F(NodeTest, CopiesHaveTheirOwnPaths) {
  ProbeLog log;
  SceneNode original;
  SceneNode child;
  original.AddChild(&child);
  original.base = core::Scaling(3, 3, 3);
  SceneNode before(original);
  EXPECT_EQ(before.path, nullptr);
  EXPECT_EQ(before.children.size(), 1u);
  // Children are pointers the nodes do not own: the same child on the stack is now listed by both.
  EXPECT_EQ(before.children.front(), &child);
  ExpectMatrixEq(before.base, original.base);

  before.SetPath(std::make_unique<ProbePath>(&log, "copy"), 1);
  EXPECT_EQ(original.path, nullptr);

  original.SetPath(std::make_unique<ProbePath>(&log, "original"), 2);
  SceneNode after(original);
  ASSERT_NE(after.path, nullptr);
  EXPECT_NE(after.path.get(), original.path.get());
  EXPECT_EQ(after.path->speed, 0);  // a Clone
  EXPECT_EQ(log.alive, 3);
  after = before;
  // Assignment destroys the clone that after held and gives it one of before's path: 3 - 1 + 1 =
  // 3.
  EXPECT_EQ(log.alive, 3);
}

TEST_F(NodeTest, UpdateNodeOrder) {
  ProbeLog log;
  SceneNode root, a, b, c, d;
  root.AddChild(&a);
  root.AddChild(&b);
  root.AddChild(&d);
  a.AddChild(&c);
  // Set before the root's path, so that the order checked below must come from the tree and not
  // from the order of the SetPath calls.
  d.SetPath(std::make_unique<ProbePath>(&log, "d"), 0);
  root.SetPath(std::make_unique<ProbePath>(&log, "root"), 0);
  a.SetPath(std::make_unique<ProbePath>(&log, "a"), 0);
  b.base = core::Scaling(2, 2, 2);  // no path: world = base x parent
  c.SetPath(std::make_unique<ProbePath>(&log, "c", &a), 0);

  root.UpdateNode(nullptr, frame);
  // Depth first, children in the order they were added: a's child c comes before d. b has no path
  // and so logs nothing.
  EXPECT_EQ(log.applied, (std::vector<std::string>{"root", "a", "c", "d"}));
  // When c moved, its parent had its world (already times the root's) but
  // not yet its worldView.
  ExpectMatrixEq(log.parentWorld, core::Translation(2, 0, 0));
  ExpectMatrixEq(log.parentWorldView, core::Identity());

  const core::Matrix viewProjection = core::Multiply(camera.view, camera.projection);
  // Each probe sets a translation of 1, then the parent's world is multiplied in: root 1, a 1 + 1
  // = 2, c 1 + 2 = 3.
  ExpectMatrixEq(c.world, core::Translation(3, 0, 0));
  // The base comes first in the product, so b is scaled about its own origin and the root's offset
  // stays 1; the other order would make it 2.
  ExpectMatrixEq(b.world, core::Multiply(core::Scaling(2, 2, 2), core::Translation(1, 0, 0)));
  for (const SceneNode* n : {&root, &a, &b, &c}) {
    ExpectMatrixEq(n->worldView, core::Multiply(n->world, camera.view));
    ExpectMatrixEq(n->worldViewProjection,
                   core::Multiply(core::Multiply(n->world, camera.view), camera.projection));
  }
  // A static node under an unmoved root sees exactly the camera's matrices.
  SceneNode still, seabed;
  still.AddChild(&seabed);
  still.UpdateNode(nullptr, frame);
  ExpectMatrixEq(seabed.worldViewProjection, viewProjection);
}

TEST_F(NodeTest, CopiesShareBuffersAndTextures) {
  {
    KeyframeMeshNode shark;
    Fill(shark.indices, 10);
    for (int k = 0; k < 4; ++k) Fill(shark.poses[k], 30);
    // The closing pose shares pose 0's buffer, as it does after Load; hence the count of 2 below.
    shark.poses[4] = shark.poses[0];
    Fill(shark.texture);
    shark.SetKeyframeRate(0.8f, 0.5f);
    // Run once before copying, so that poseIndex and blend are compared as an update left them.
    shark.UpdateKeyframe(1);
    EXPECT_EQ(shark.poses[0].buffer->RefCount(), 2u);

    MorphMeshNode fish;
    Fill(fish.indices, 4);
    for (auto& frame : fish.frames) Fill(frame, 12);
    Fill(fish.texture);
    fish.SetSwimRate(2.5f, 0.25f);
    fish.UpdateWeights(0.1f);

    MeshNode rock;
    Fill(rock.vertices, 9);
    Fill(rock.indices, 3);
    Fill(rock.texture);
    rock.primitiveType = gfx::PrimitiveType::TRIANGLELIST;
    // 6 objects for the shark, 5 for the fish and 3 for the rock: 14. Copies share them, so this
    // number must not move.
    const int live = device.LiveObjects();
    {
      KeyframeMeshNode shark2(shark);
      for (int k = 0; k < 5; ++k) EXPECT_EQ(shark2.poses[k].buffer, shark.poses[k].buffer);
      EXPECT_EQ(shark.poses[0].buffer->RefCount(), 4u);  // pose 0, pose 4, both nodes
      EXPECT_EQ(shark.poses[1].buffer->RefCount(), 2u);
      EXPECT_EQ(shark.indices.buffer->RefCount(), 2u);
      EXPECT_EQ(shark.texture->RefCount(), 2u);
      EXPECT_EQ(shark2.poses[3].vertexCount, 30u);
      EXPECT_EQ(shark2.indices.triangleCount, 10u);
      EXPECT_EQ(shark2.poseRate, 0.8f);
      EXPECT_EQ(shark2.phase, 0.5f);
      EXPECT_EQ(shark2.poseIndex, shark.poseIndex);
      EXPECT_EQ(shark2.blend[1], shark.blend[1]);

      MorphMeshNode fish2(fish);
      MorphMeshNode fish3(fish2);
      for (auto& frame : fish.frames) EXPECT_EQ(frame.buffer->RefCount(), 3u);
      EXPECT_EQ(fish.indices.buffer->RefCount(), 3u);
      EXPECT_EQ(fish.texture->RefCount(), 3u);
      // SetSwimRate stores twice the rate it is given, 2 * 2.5 = 5, while SetKeyframeRate kept 0.8
      // as it was.
      EXPECT_EQ(fish3.angularRate, 5.0f);
      EXPECT_EQ(fish3.phase, 0.25f);
      EXPECT_EQ(fish3.weights[0], fish.weights[0]);
      EXPECT_EQ(fish3.frames[2].vertexCount, 12u);

      MeshNode rock2(rock);
      EXPECT_EQ(rock.vertices.buffer->RefCount(), 2u);
      EXPECT_EQ(rock2.primitiveType, gfx::PrimitiveType::TRIANGLELIST);
      EXPECT_EQ(rock2.indices.triangleCount, 3u);

      // Assignment swaps what is held; self-assignment keeps it.
      fish2 = fish2;
      EXPECT_EQ(fish.texture->RefCount(), 3u);
      MorphMeshNode other;
      fish3 = other;
      // Taking over an empty node gives up fish3's references; those of fish and fish2 remain.
      EXPECT_EQ(fish.texture->RefCount(), 2u);
      EXPECT_EQ(fish3.frames[0].buffer, nullptr);
      EXPECT_EQ(device.LiveObjects(), live);  // copies made nothing new
    }
    EXPECT_EQ(shark.poses[0].buffer->RefCount(), 2u);
    EXPECT_EQ(shark.indices.buffer->RefCount(), 1u);
    EXPECT_EQ(fish.frames[1].buffer->RefCount(), 1u);
    EXPECT_EQ(rock.texture->RefCount(), 1u);
  }
  device.ReleaseBindings();
  // The nodes left scope with the block, so a count above 0 would be a reference that was not
  // given back.
  EXPECT_EQ(device.LiveObjects(), 0);
}

TEST_F(NodeTest, LoadsFillTheNodesAndReleaseWhatTheyReplace) {
  // Load is given ids and no source, so this has to be in place, and stay alive, while the loads
  // run.
  testing::MapSource assets;
  assets.Put(140, testing::MakeFsf(9, 1));
  assets.Put(141, testing::MakeTga());
  assets.Put(156, testing::MakeFsf(6, 3));
  // Four single-frame meshes under consecutive ids; the shark's Load below is given just the
  // first, 169.
  for (uint16_t id = 169; id <= 172; ++id) assets.Put(id, testing::MakeFsf(12, 1));
  {
    MeshNode seabed;
    MorphMeshNode fish;
    KeyframeMeshNode shark;
    // The second round loads into nodes that are already full. The total must stay 14; if the old
    // objects were kept it would reach 28.
    for (int build = 0; build < 2; ++build) {
      seabed.Load(&device, 140, 141, true);
      fish.Load(&device, 156, 141, false);
      shark.Load(&device, 169, 141, true);
      // Three textures, 1 + 3 + 4 vertex buffers, 1 + 1 + 1 index buffers.
      EXPECT_EQ(device.LiveObjects(), 3 + 8 + 3) << "build " << build;
    }
    EXPECT_EQ(seabed.primitiveType, gfx::PrimitiveType::TRIANGLELIST);
    // Load leaves this at 0; the number of triangles is in indices.triangleCount, 9 / 3 = 3.
    EXPECT_EQ(seabed.primitiveCount, 0u);
    EXPECT_EQ(seabed.vertices.vertexCount, 9u);
    EXPECT_EQ(seabed.indices.triangleCount, 3u);
    ASSERT_NE(seabed.texture, nullptr);
    EXPECT_GT(seabed.texture->GetLevelCount(), 1u);  // mipmapped
    ASSERT_NE(fish.texture, nullptr);
    EXPECT_EQ(fish.texture->GetLevelCount(), 1u);

    EXPECT_EQ(fish.indices.triangleCount, 2u);
    for (int k = 0; k < 3; ++k) {
      ASSERT_NE(fish.frames[k].buffer, nullptr);
      EXPECT_EQ(fish.frames[k].vertexCount, 6u);
      auto* mem = static_cast<fakes::MemVertexBuffer*>(fish.frames[k].buffer.Get());
      float x;
      // MakeFsf puts k in the positions of frame k, so the first float of the buffer tells which
      // frame it was filled from.
      std::memcpy(&x, mem->bytes.data(), 4);
      EXPECT_EQ(x, float(k));  // frame k from the k-th frame of the asset
    }

    EXPECT_EQ(shark.indices.triangleCount, 4u);
    EXPECT_EQ(shark.poses[4].buffer, shark.poses[0].buffer);
    EXPECT_EQ(shark.poses[4].vertexCount, 12u);
    for (int k = 1; k < 4; ++k) EXPECT_NE(shark.poses[k].buffer, shark.poses[k - 1].buffer);
    EXPECT_EQ(shark.poses[0].buffer->RefCount(), 2u);
    EXPECT_EQ(shark.indices.buffer->RefCount(), 1u);
  }
  EXPECT_EQ(device.LiveObjects(), 0);
}

TEST_F(NodeTest, MissingAssetsLeaveNodesEmpty) {
  testing::MapSource assets;  // nothing in it
  MeshNode seabed;
  MorphMeshNode fish;
  KeyframeMeshNode shark;
  seabed.Load(&device, 140, 141, true);
  fish.Load(&device, 156, 154, false);
  shark.Load(&device, 169, 102, true);
  EXPECT_EQ(seabed.texture, nullptr);
  EXPECT_EQ(seabed.vertices.buffer, nullptr);
  EXPECT_EQ(seabed.indices.triangleCount, 0u);
  // Set by Load even though no mesh was found: a new MeshNode starts as TRIANGLESTRIP.
  EXPECT_EQ(seabed.primitiveType, gfx::PrimitiveType::TRIANGLELIST);
  EXPECT_EQ(fish.frames[0].buffer, nullptr);
  EXPECT_EQ(shark.poses[4].buffer, nullptr);
  EXPECT_EQ(device.LiveObjects(), 0);
  // Still updated like any node.
  seabed.UpdateNode(nullptr, frame);
  ExpectMatrixEq(seabed.worldViewProjection, core::Multiply(camera.view, camera.projection));
}

TEST(NodeDefaults, InitialValues) {
  MeshNode mesh;
  EXPECT_EQ(mesh.primitiveType, gfx::PrimitiveType::TRIANGLESTRIP);
  EXPECT_EQ(mesh.primitiveCount, 0u);
  EXPECT_EQ(mesh.path, nullptr);
  ExpectMatrixEq(mesh.worldViewProjection, core::Identity());
  MorphMeshNode fish;
  // Matches a swim rate of 1, which SetSwimRate would store doubled.
  EXPECT_EQ(fish.angularRate, 2.0f);
  KeyframeMeshNode shark;
  EXPECT_EQ(shark.poseRate, 2.0f);
  EXPECT_EQ(shark.poseIndex, 0);
}

}  // namespace
}  // namespace scene
