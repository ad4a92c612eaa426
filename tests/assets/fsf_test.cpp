/*
 * Feeds FSF meshes built in memory to the mesh reader and checks what reaches the device. Tests
 * put bytes into the store under an id, read them back by that id, and compare the fake device's
 * buffers, counts and call log with the same bytes. Device and store are made anew for each test,
 * and buffers must be released before the test body ends, because the teardown counts the live
 * ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "assets/fsf_mesh.h"
#include "tests/assets/fixtures.h"
#include "tests/fakes/recording_device.h"

using namespace assets;
using fixtures::Bytes;

namespace {

// The store answers only ids of the asset table, so the made meshes go under ids the table holds;
// kShark + 1 to kShark + 3 are used as well.
constexpr uint16_t kMesh = 140, kFish = 156, kShark = 169;

class FsfTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(device.LiveObjects(), 0) << "device objects leaked"; }
  // The cast is unchecked: it holds because the buffers come from the recording device, whose Mem
  // buffers keep their contents in bytes.
  static const Bytes& BytesOf(const gfx::VertexBuffer* b) {
    return static_cast<const fakes::MemVertexBuffer*>(b)->bytes;
  }
  static const Bytes& BytesOf(const gfx::IndexBuffer* b) {
    return static_cast<const fakes::MemIndexBuffer*>(b)->bytes;
  }
  static Bytes Slice(const Bytes& b, size_t from, size_t n) {
    return Bytes(b.begin() + from, b.begin() + from + n);
  }
  fakes::RecordingDevice device;
  fixtures::MemoryAssets store;
};

TEST_F(FsfTest, OneFrameMeshCopiesVerticesAndIndicesUnchanged) {
  const Bytes asset = fixtures::MakeFsf(1, 48, 36);
  store.Put(kMesh, asset);
  uint32_t stride = 0, vertices = 0, triangles = 0;
  gfx::Ref<gfx::VertexBuffer> vb;
  gfx::Ref<gfx::IndexBuffer> ib;
  ASSERT_EQ(ReadFsfMesh(&device, kMesh, &stride, &vertices, &triangles, vb.Put(), ib.Put()), S_OK);
  EXPECT_EQ(stride, 32u);
  EXPECT_EQ(vertices, 48u);
  EXPECT_EQ(triangles, 36u);
  // The data begins at 35, after the 3-byte tag and 32 bytes of header fields. With 48 vertices of
  // 32 bytes the indices start at 35 + 1536 = 1571, and 36 triangles take 108 two-byte indices,
  // 216 bytes.
  EXPECT_EQ(BytesOf(vb.Get()), Slice(asset, 35, 48 * 32));
  EXPECT_EQ(BytesOf(ib.Get()), Slice(asset, 35 + 48 * 32, 108 * 2));
  auto* mvb = static_cast<fakes::MemVertexBuffer*>(vb.Get());
  auto* mib = static_cast<fakes::MemIndexBuffer*>(ib.Get());
  EXPECT_EQ(mvb->desc.Usage, gfx::Usage::WRITEONLY);
  EXPECT_EQ(mvb->desc.Pool, gfx::Pool::MANAGED);
  // The asset's header names FVF 0x112, but the buffer is created with 0.
  EXPECT_EQ(mvb->desc.FVF, 0u);
  EXPECT_EQ(mib->desc.Format, gfx::Format::INDEX16);
  EXPECT_EQ(mib->desc.Usage, gfx::Usage::WRITEONLY);
  EXPECT_EQ(mib->desc.Pool, gfx::Pool::MANAGED);
  EXPECT_FALSE(mvb->locked);
  EXPECT_FALSE(mib->locked);
}

TEST_F(FsfTest, ThreeFrameMeshGivesOneBufferPerFrameInOrder) {
  // The fish's proportions: 261 vertices, 852 indices; indices start at 25091.
  const Bytes asset = fixtures::MakeFsf(3, 261, 284);
  ASSERT_EQ(asset.size(), 25091u + 852 * 2);
  store.Put(kFish, asset);
  uint32_t stride = 0, vertices = 0, triangles = 0;
  gfx::VertexBuffer* frames[3] = {};
  gfx::IndexBuffer* ib = nullptr;
  ASSERT_EQ(ReadFsfMesh3(&device, kFish, &stride, &vertices, &triangles, frames, &ib), S_OK);
  EXPECT_EQ(vertices, 261u);
  EXPECT_EQ(triangles, 284u);
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(frames[k], nullptr);
    EXPECT_EQ(BytesOf(frames[k]), Slice(asset, 35 + k * 261 * 32, 261 * 32)) << "frame " << k;
  }
  EXPECT_EQ(BytesOf(ib), Slice(asset, 25091, 852 * 2));
  // Frames first, in order, then the index buffer.
  std::vector<std::string> creations;
  // rfind from position 0 matches only at the start, so calls other than creations drop out.
  for (auto& name : device.CallNames())
    if (name.rfind("Create", 0) == 0) creations.push_back(name);
  EXPECT_EQ(creations, (std::vector<std::string>{"CreateVertexBuffer", "CreateVertexBuffer",
                                                 "CreateVertexBuffer", "CreateIndexBuffer"}));
  for (auto* f : frames) f->Release();
  ib->Release();

  // The same asset read as one frame does not account for its bytes.
  gfx::VertexBuffer* vb = nullptr;
  // One frame would account for 35 + 8352 + 1704 = 10091 bytes, but the asset has 26795; the
  // reader refuses the surplus instead of ignoring it.
  EXPECT_EQ(ReadFsfMesh(&device, kFish, &stride, &vertices, &triangles, &vb, &ib), E_FAIL);
}

TEST_F(FsfTest, LoadMeshResourceReplacesAndReleasesTheRecordsBuffers) {
  store.Put(kShark, fixtures::MakeFsf(1, 10, 4));
  store.Put(kShark + 1, fixtures::MakeFsf(1, 12, 6));
  VertexStream a, b;
  IndexHolder shared;
  ASSERT_EQ(LoadMeshResource(&device, kShark, &a, &shared), S_OK);
  // Takes no reference, so the live counts below are unaffected; it is only compared, never
  // followed, after the second load.
  gfx::IndexBuffer* firstIndices = shared.buffer.Get();
  EXPECT_EQ(a.vertexCount, 10u);
  EXPECT_EQ(shared.triangleCount, 4u);
  EXPECT_EQ(a.buffer->RefCount(), 1u) << "the record holds the only reference";
  ASSERT_EQ(LoadMeshResource(&device, kShark + 1, &b, &shared), S_OK);
  EXPECT_NE(shared.buffer, firstIndices);
  EXPECT_EQ(shared.triangleCount, 6u);
  EXPECT_EQ(device.LiveByKind()["IndexBuffer"], 1) << "the replaced buffer was released";
  EXPECT_EQ(device.LiveByKind()["VertexBuffer"], 2);

  // Failures leave the records as they were.
  store.Put(kShark + 2, Bytes{'M', 'S', 'F', 0, 0});
  Bytes bad = fixtures::MakeFsf(1, 10, 4);
  bad[0] = 'X';
  store.Put(kShark + 3, bad);
  gfx::VertexBuffer* held = a.buffer.Get();
  for (uint16_t id : {uint16_t(kShark + 2), uint16_t(kShark + 3), uint16_t(141), uint16_t(300)}) {
    EXPECT_EQ(LoadMeshResource(&device, id, &a, &shared), E_FAIL) << id;
    EXPECT_EQ(a.buffer, held) << id;
    EXPECT_EQ(a.vertexCount, 10u) << id;
    EXPECT_EQ(shared.triangleCount, 6u) << id;
  }
}

// A record copied, by design or by accident, shares its buffer: each copy
// holds a reference of its own, and the buffer goes with the last of them.
TEST_F(FsfTest, RecordCopiesShareTheBufferAndTheLastOneReleasesIt) {
  store.Put(kMesh, fixtures::MakeFsf(1, 8, 4));
  VertexStream original;
  IndexHolder indices;
  ASSERT_EQ(LoadMeshResource(&device, kMesh, &original, &indices), S_OK);
  {
    VertexStream copy = original;
    const VertexStream copies[2] = {copy, copy};
    // original, copy and the two array elements hold one reference each; emptying copy below
    // brings the count to 3, and the end of the scope to 1.
    EXPECT_EQ(original.buffer->RefCount(), 4u);
    EXPECT_EQ(copies[1].buffer, original.buffer);
    EXPECT_EQ(copies[1].vertexCount, 8u);
    copy = VertexStream{};
    EXPECT_EQ(original.buffer->RefCount(), 3u);
  }
  EXPECT_EQ(original.buffer->RefCount(), 1u);
  const IndexHolder kept = indices;
  indices = {};
  original = {};
  EXPECT_EQ(device.LiveByKind()["VertexBuffer"], 0);
  EXPECT_EQ(device.LiveByKind()["IndexBuffer"], 1) << "the copy still holds it";
  EXPECT_EQ(kept.triangleCount, 4u);
}

// Malformed headers: E_FAIL, counts 0, no buffer created, outputs untouched.
TEST_F(FsfTest, RefusesHeadersThatDoNotAccountForTheAsset) {
  // 8 vertices and 12 indices make 35 + 256 + 24 = 315 bytes; each edit below breaks the size, a
  // header field or an index value.
  const Bytes good = fixtures::MakeFsf(1, 8, 4);
  using Edit = std::function<void(Bytes&)>;
  // Offsets: 3 header size, 11 vertex count, 19 stride, 23 index count, 27 index format, 31 index
  // size. The wrapping counts come to 0 bytes in 32-bit arithmetic: 0x08000000 * 32 and 0x80000000
  // * 2 are both 2^32. Captures are by value because the edit runs after this call returns.
  auto field = [](size_t at, uint32_t v) { return Edit([at, v](Bytes& b) { fixtures::PutLe32(b, at, v); }); };
  struct Case {
    const char* name;
    Edit edit;
  } cases[] = {
      {"truncated by one byte", [](Bytes& b) { b.pop_back(); }},
      {"one byte too many", [](Bytes& b) { b.push_back(0); }},
      {"header only", [](Bytes& b) { b.resize(35); }},
      {"shorter than the header", [](Bytes& b) { b.resize(20); }},
      {"header size too small", field(3, 16)},
      {"header size past the end", field(3, 0xFFFFFFF0u)},
      {"vertex count too large", field(11, 9)},
      {"vertex count wraps", field(11, 0x08000000u)},
      {"no vertices", field(11, 0)},
      {"stride 28", field(19, 28)},
      {"index count too large", field(23, 13)},
      {"index count wraps", field(23, 0x80000000u)},
      {"no indices", field(23, 0)},
      {"INDEX16 with size 4", field(31, 4)},
      {"INDEX32 with size 2", field(27, 102)},
      {"not an index format", field(27, 21)},
      {"index past the vertices", [](Bytes& b) { b[35 + 8 * 32] = 8; }},
  };
  for (const Case& c : cases) {
    Bytes asset = good;
    c.edit(asset);
    store.Put(kMesh, asset);
    uint32_t stride = 7, vertices = 7, triangles = 7;
    // Non-null markers, never to be dereferenced: they show a failing read that clears its outputs
    // as well as one that fills them.
    auto* sentinelV = reinterpret_cast<gfx::VertexBuffer*>(uintptr_t(0x10));
    auto* sentinelI = reinterpret_cast<gfx::IndexBuffer*>(uintptr_t(0x20));
    gfx::VertexBuffer* vb = sentinelV;
    gfx::IndexBuffer* ib = sentinelI;
    EXPECT_EQ(ReadFsfMesh(&device, kMesh, &stride, &vertices, &triangles, &vb, &ib), E_FAIL)
        << c.name;
    EXPECT_EQ(vertices, 0u) << c.name;
    EXPECT_EQ(triangles, 0u) << c.name;
    EXPECT_EQ(vb, sentinelV) << c.name;
    EXPECT_EQ(ib, sentinelI) << c.name;
  }
  // Covers all the cases together: each refusal must come before the first call on the device.
  EXPECT_TRUE(device.Calls().empty()) << "no buffer was created";

  // A 32-bit index list with its format is fine.
  Bytes wide(35);
  // The header keeps its 8 vertices and only the index fields change: 3 indices of 4 bytes, so 35
  // + 256 + 12 = 303 bytes. Index 7 is the highest that 8 vertices allow.
  std::memcpy(wide.data(), good.data(), 35);
  fixtures::PutLe32(wide, 23, 3);
  fixtures::PutLe32(wide, 27, 102);
  fixtures::PutLe32(wide, 31, 4);
  wide.insert(wide.end(), good.begin() + 35, good.begin() + 35 + 8 * 32);
  for (uint32_t i : {0u, 7u, 3u}) wide.insert(wide.end(), {uint8_t(i), 0, 0, 0});
  store.Put(kMesh, wide);
  VertexStream s;
  IndexHolder h;
  ASSERT_EQ(LoadMeshResource(&device, kMesh, &s, &h), S_OK);
  EXPECT_EQ(static_cast<fakes::MemIndexBuffer*>(h.buffer.Get())->desc.Format,
            gfx::Format::INDEX32);
}

// A device whose index buffers cannot be made: the vertex buffers made
// before must be released again.
class NoIndexBufferDevice : public fakes::RecordingDevice {
 public:
  HRESULT CreateIndexBuffer(uint32_t, uint32_t, gfx::Format, gfx::Pool,
                            gfx::IndexBuffer** out) override {
    *out = nullptr;
    // Differs from the E_OUTOFMEMORY expected after FailNextCreations, so the test can tell that
    // the device's own code is passed on.
    return D3DERR_OUTOFVIDEOMEMORY;
  }
};

TEST_F(FsfTest, DeviceFailuresReleaseWhatWasMade) {
  store.Put(kFish, fixtures::MakeFsf(3, 9, 3));
  store.Put(kMesh, fixtures::MakeFsf(1, 9, 3));
  uint32_t stride = 0, vertices = 0, triangles = 0;
  gfx::VertexBuffer* frames[3] = {};
  gfx::IndexBuffer* ib = nullptr;
  device.FailNextCreations(1);
  EXPECT_EQ(ReadFsfMesh3(&device, kFish, &stride, &vertices, &triangles, frames, &ib),
            E_OUTOFMEMORY);
  EXPECT_EQ(vertices, 0u);
  EXPECT_EQ(frames[0], nullptr);

  // The fixture's teardown counts only its own device, so this one's live objects are checked in
  // the test itself.
  NoIndexBufferDevice noIndices;
  EXPECT_EQ(ReadFsfMesh3(&noIndices, kFish, &stride, &vertices, &triangles, frames, &ib),
            D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(noIndices.LiveByKind()["VertexBuffer"], 0) << "the three frames were released";
  EXPECT_EQ(frames[0], nullptr);
  EXPECT_EQ(triangles, 0u);
  VertexStream s;
  IndexHolder h;
  EXPECT_EQ(LoadMeshResource(&noIndices, kMesh, &s, &h), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(s.buffer, nullptr);
  EXPECT_EQ(h.buffer, nullptr);
  EXPECT_EQ(noIndices.LiveObjects(), 0);
}

}  // namespace
