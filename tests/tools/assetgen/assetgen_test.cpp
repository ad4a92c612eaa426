// The generated assets: formats, sizes, extents, placements and the
// properties the scene relies on (shared topology, seamless loops).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <png.h>

#include "assetgen.h"
#include "gen.h"

namespace {

using assetgen::Bytes;

// Parses generated assets from their raw bytes and compares sizes, header fields, geometry and
// pixel or sample statistics with fixed expectations. All() generates the whole set once, on first
// use, and hands out one const map, so tests share the cost and cannot disturb each other. Mesh
// bytes go through ReadFsf into frames and indices; the placement tests then ask MeshHeight how
// high those triangles stand at a point. The caustics, sky and icon tests call their generators
// directly, since they compare decoded pictures or a file outside the map.
const std::map<int, Bytes>& All() {
  static const std::map<int, Bytes> all = assetgen::GenerateAllAssets();
  return all;
}

// Little-endian whatever the host: bytes 40 00 (hex) read as 64. There is no bounds check, so o +
// 1 must lie inside b; tests assert a size before they read fields.
uint32_t U16(const Bytes& b, size_t o) { return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8; }
uint32_t U32(const Bytes& b, size_t o) { return U16(b, o) | U16(b, o + 2) << 16; }
// Copies the bits because mesh floats sit at odd offsets (vertex data starts at byte 35), where a
// pointer cast would be misaligned. Unlike U16 and U32, this takes the host's byte order.
float F32(const Bytes& b, size_t o) {
  float f;
  std::memcpy(&f, &b[o], 4);
  return f;
}

struct V3 {
  float x, y, z;
};
// Eight floats without padding, 32 bytes, the same as the stride in the file. The memcmp checks
// below depend on this: 12 bytes cover the position, 32 the whole vertex.
struct FsfVertex {
  V3 p, n;
  float u, v;
};
// frames[f][i] is vertex i of frame f. count is per frame, while idx is a single list that serves
// all frames; indexOffset is the byte where that list starts.
struct Fsf {
  uint32_t count = 0, indexCount = 0;
  std::vector<std::vector<FsfVertex>> frames;
  std::vector<uint16_t> idx;
  size_t indexOffset = 0;
};

// The number of frames is not taken from the header, so the caller must pass the right one. With
// the fish's 3 frames of 261 vertices the indices start at 35 + 3 * 261 * 32 = 25091; a wrong
// frame count would read vertices as indices.
Fsf ReadFsf(const Bytes& b, int frames) {
  Fsf m;
  m.count = U32(b, 11);
  m.indexCount = U32(b, 23);
  for (int f = 0; f < frames; ++f) {
    std::vector<FsfVertex> vs;
    for (uint32_t i = 0; i < m.count; ++i) {
      // Frames lie one after another, so with 261 vertices frame 1 begins at 35 + 261 * 32 = 8387.
      size_t o = 35 + (size_t(f) * m.count + i) * 32;
      vs.push_back({{F32(b, o), F32(b, o + 4), F32(b, o + 8)}, {F32(b, o + 12), F32(b, o + 16), F32(b, o + 20)},
                    F32(b, o + 24), F32(b, o + 28)});
    }
    m.frames.push_back(std::move(vs));
  }
  m.indexOffset = 35 + size_t(frames) * m.count * 32;
  for (uint32_t i = 0; i < m.indexCount; ++i) m.idx.push_back(uint16_t(U16(b, m.indexOffset + 2 * i)));
  return m;
}

// Expected shape of one mesh: vertices counts a single frame, indices the shared list, and lo and
// hi are the corners of the box that must hold every vertex of every frame.
struct MeshRow {
  int id, frames;
  uint32_t vertices, indices;
  V3 lo, hi;
};
// For the scenery rows the box is exact to 0.01; for the fish (156) and the sharks (169 to 172) it
// is only an outer bound.
const MeshRow kMeshes[] = {
    {140, 1, 1490, 8490, {-100, -10.55f, -100}, {100, -5.98f, 100}},
    {150, 1, 1024, 4905, {-38.3f, -17.3f, 1.7f}, {23.7f, 8.3f, 42.5f}},
    {151, 1, 10318, 37107, {4.9f, -8.3f, 4.8f}, {8.0f, -6.3f, 14.3f}},
    {152, 1, 48, 108, {3.6f, -8.3f, 1.0f}, {7.1f, -5.6f, 3.6f}},
    {156, 3, 261, 852, {-0.6f, -0.4f, -0.4f}, {0.6f, 0.4f, 0.4f}},
    {158, 1, 6505, 9843, {-32.2f, -9.0f, -20.1f}, {-11.9f, 16.6f, 7.4f}},
    {169, 1, 3952, 19296, {-600, -400, -400}, {600, 400, 400}},
    {170, 1, 3952, 19296, {-600, -400, -400}, {600, 400, 400}},
    {171, 1, 3952, 19296, {-600, -400, -400}, {600, 400, 400}},
    {172, 1, 3952, 19296, {-600, -400, -400}, {600, 400, 400}},
};

TEST(AssetGen, TwoRunsGiveIdenticalBytes) {
  std::map<int, Bytes> again = assetgen::GenerateAllAssets();
  ASSERT_EQ(again.size(), All().size());
  // operator[] adds an empty entry for an id the second run lacks, which then fails the
  // comparison, so equal sizes with different ids are caught too.
  for (const auto& [id, bytes] : All()) EXPECT_TRUE(again[id] == bytes) << "asset " << id;
}

// std::map iterates in ascending order, so the wanted list has to be built ascending as well. A
// new asset needs its id inserted at its sorted place, not appended.
TEST(AssetGen, EveryIdOfTheTableAndNoOther) {
  std::vector<int> ids;
  for (const auto& [id, bytes] : All()) {
    ids.push_back(id);
    EXPECT_FALSE(bytes.empty()) << id;
  }
  std::vector<int> want{102};
  for (int i = 107; i <= 138; ++i) want.push_back(i);
  for (int i : {140, 141, 143, 145, 146, 147, 148, 149, 150, 151, 152, 154, 156, 158, 159, 162}) want.push_back(i);
  for (int i = 163; i <= 173; ++i) want.push_back(i);
  EXPECT_EQ(ids, want);
  // An id outside the table yields empty bytes rather than an exception.
  EXPECT_TRUE(assetgen::GenerateAsset(139).empty());
}

TEST(AssetGen, TgaFramesAndGlow) {
  for (int id = 107; id <= 149; ++id) {
    // Leaves 107 to 138 and 149; the ids between them have other formats or do not exist.
    if (id > 138 && id != 149) continue;
    const Bytes& b = All().at(id);
    // 18 bytes of header, 64 * 64 * 4 = 16384 of pixels and a 26-byte footer.
    ASSERT_EQ(b.size(), 16428u) << id;
    EXPECT_EQ(b[2], 2);
    EXPECT_EQ(U16(b, 12), 64u);
    EXPECT_EQ(U16(b, 14), 64u);
    EXPECT_EQ(b[16], 32);
    EXPECT_EQ(b[17], 0x08);  // 8 alpha bits, bottom-left origin
    // The signature has 17 characters; comparing 18 also demands the closing zero byte.
    EXPECT_EQ(std::memcmp(&b[16428 - 18], "TRUEVISION-XFILE.", 18), 0);
    uint8_t minA = 255, maxA = 0;
    for (size_t p = 0; p < 4096; ++p) minA = std::min(minA, b[18 + p * 4 + 3]), maxA = std::max(maxA, b[18 + p * 4 + 3]);
    if (id == 149) {
      // The glow must fade out completely somewhere and come close to solid at its peak without
      // reaching 255. The other pictures are opaque throughout.
      EXPECT_EQ(minA, 0);
      EXPECT_LE(maxA, 254);
      EXPECT_GE(maxA, 240);
      EXPECT_EQ(b[18 + (32 * 64 + 0) * 4 + 3], 0);  // rim, middle of the left edge
    } else {
      EXPECT_EQ(minA, 255) << id;
    }
  }
}

TEST(AssetGen, JpegBmpDdsRaw) {
  // Progressive JPEGs carry SOF2, baseline ones SOF0.
  for (int id : {102, 141, 146, 148, 154, 159, 163, 164, 165, 166, 167, 168}) {
    const Bytes& b = All().at(id);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
    bool progressive = id == 102 || id == 148 || id == 154 || id == 159;
    int sof = -1;
    size_t o = 2, w = 0, h = 0;
    // Walks the marker segments up to the first frame header. The bound keeps bytes o + 5 to o + 8
    // readable, and if no frame header turns up sof stays -1, so the check after the loop fails.
    while (o + 9 < b.size() && sof < 0) {
      ASSERT_EQ(b[o], 0xFF) << id;
      uint8_t m = b[o + 1];
      // JPEG stores numbers big-endian, so U16 does not fit here. The length counts its own two
      // bytes but not the marker, hence the step of 2 + len.
      size_t len = size_t(b[o + 2]) << 8 | b[o + 3];
      // Height comes before width in a frame header, after the length and one byte of sample
      // precision.
      if (m == 0xC0 || m == 0xC2) sof = m, h = size_t(b[o + 5]) << 8 | b[o + 6], w = size_t(b[o + 7]) << 8 | b[o + 8];
      o += 2 + len;
    }
    EXPECT_EQ(sof, progressive ? 0xC2 : 0xC0) << id;
    size_t want = id == 102 || id == 141 || id == 146 ? 512 : id == 154 ? 128 : 256;
    EXPECT_EQ(w, want) << id;
    EXPECT_EQ(h, want) << id;
  }
  const Bytes& bmp = All().at(147);
  // 54 bytes of headers plus two rows of 2 * 3 = 6 bytes, each padded to 8.
  ASSERT_EQ(bmp.size(), 70u);
  EXPECT_EQ(U16(bmp, 28), 24u);
  EXPECT_EQ(U32(bmp, 18), 2u);
  EXPECT_EQ(U32(bmp, 22), 2u);
  // Pixels of the first row start at 54 and 57; the second row starts 8 bytes on, past the
  // padding. The bytes are in B, G, R order, so each pixel is (247, 242, 188) as RGB.
  for (size_t p : {54u, 57u, 62u, 65u}) {
    EXPECT_EQ(bmp[p], 188);
    EXPECT_EQ(bmp[p + 1], 242);
    EXPECT_EQ(bmp[p + 2], 247);
  }
  const Bytes& dds = All().at(162);
  // 4 bytes of magic and a 124-byte header, then DXT3 at 16 bytes per 4x4 block: 64 * 64 * 16 =
  // 65536. That leaves no room for smaller mip levels.
  ASSERT_EQ(dds.size(), 128u + 65536u);
  EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
  EXPECT_EQ(U32(dds, 4), 124u);
  EXPECT_EQ(U32(dds, 12), 256u);
  EXPECT_EQ(U32(dds, 16), 256u);
  // A mip count of 0 or 1 both mean the top level alone.
  EXPECT_LE(U32(dds, 28), 1u);
  // This flag says that the four-character code checked next is valid.
  EXPECT_EQ(U32(dds, 80) & 0x4, 0x4u);
  EXPECT_EQ(std::memcmp(&dds[84], "DXT3", 4), 0);
  // Cut-out: both fully clear and fully solid texels, clear in the top corners.
  assetgen::Image grass = assetgen::DecodeDxt3(dds);
  int clear = 0, solid = 0;
  for (size_t p = 0; p < 65536; ++p) clear += grass.rgba[p * 4 + 3] == 0, solid += grass.rgba[p * 4 + 3] == 255;
  EXPECT_GT(clear, 20000);
  EXPECT_GT(solid, 5000);
  EXPECT_EQ(grass.At(0, 0)[3], 0);
  EXPECT_EQ(grass.At(255, 0)[3], 0);
  // 115 plant positions of three floats each, as the placement test reads them.
  EXPECT_EQ(All().at(143).size(), 1380u);
}

TEST(AssetGen, MeshHeadersCountsAndExtents) {
  for (const MeshRow& row : kMeshes) {
    const Bytes& b = All().at(row.id);
    ASSERT_GE(b.size(), 35u);
    EXPECT_EQ(std::memcmp(b.data(), "FSF", 3), 0);
    EXPECT_EQ(U32(b, 3), 32u);
    EXPECT_EQ(U32(b, 7), 3u);
    EXPECT_EQ(U32(b, 15), 0x112u);
    EXPECT_EQ(U32(b, 19), 32u);
    EXPECT_EQ(U32(b, 27), 101u);
    EXPECT_EQ(U32(b, 31), 2u);
    EXPECT_EQ(U32(b, 11), row.vertices) << row.id;
    EXPECT_EQ(U32(b, 23), row.indices) << row.id;
    // Nothing may follow the indices. The chest, for example, has 35 + 48 * 32 + 108 * 2 = 1787
    // bytes. It is an ASSERT because ReadFsf would otherwise run past the end of a short file.
    ASSERT_EQ(b.size(), 35 + size_t(row.frames) * row.vertices * 32 + size_t(row.indices) * 2) << row.id;
    Fsf m = ReadFsf(b, row.frames);
    for (uint16_t i : m.idx) ASSERT_LT(i, m.count) << row.id;
    for (const auto& f : m.frames)
      for (const FsfVertex& v : f) {
        // Containment has no tolerance, so a vertex that rounds just past the box fails; only the
        // reach checks further down allow 0.01.
        EXPECT_TRUE(v.p.x >= row.lo.x && v.p.x <= row.hi.x && v.p.y >= row.lo.y && v.p.y <= row.hi.y &&
                    v.p.z >= row.lo.z && v.p.z <= row.hi.z)
            << row.id << " at " << v.p.x << " " << v.p.y << " " << v.p.z;
        float len = std::sqrt(v.n.x * v.n.x + v.n.y * v.n.y + v.n.z * v.n.z);
        EXPECT_NEAR(len, 1.0f, 1e-3f) << row.id;
      }
    // The shark box is 1200 long in x while a pose measures about 1040, so sharks are checked for
    // containment only.
    if (row.id >= 169) continue;
    // Scenery reaches its stated box.
    V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const FsfVertex& v : m.frames[0]) {
      lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
      hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
    }
    // The fish, about 1 long in a box of 1.2, does not fill its box either.
    if (row.id == 156) continue;
    EXPECT_NEAR(lo.x, row.lo.x, 0.01f) << row.id;
    EXPECT_NEAR(lo.y, row.lo.y, 0.01f) << row.id;
    EXPECT_NEAR(lo.z, row.lo.z, 0.01f) << row.id;
    EXPECT_NEAR(hi.x, row.hi.x, 0.01f) << row.id;
    EXPECT_NEAR(hi.y, row.hi.y, 0.01f) << row.id;
    EXPECT_NEAR(hi.z, row.hi.z, 0.01f) << row.id;
  }
}

// Height of the seabed mesh at (x, z), from its own triangles.
bool MeshHeight(const Fsf& m, float x, float z, float& y) {
  // Scans in index order and takes the first triangle over the point, so where surfaces overlap
  // the result is not necessarily the highest. Writing t + 2 < size also copes with an empty list,
  // where size - 2 would wrap around.
  for (size_t t = 0; t + 2 < m.idx.size(); t += 3) {
    V3 a = m.frames[0][m.idx[t]].p, b = m.frames[0][m.idx[t + 1]].p, c = m.frames[0][m.idx[t + 2]].p;
    // Twice the signed area of the triangle seen from above. Dividing by it gives barycentric
    // weights whichever way the triangle winds. With a, b, c at (0, 0), (1, 0), (0, 1) in x and z,
    // the point (0.25, 0.25) gets weights 0.5, 0.25 and 0.25.
    float den = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    // Vertical or collapsed triangles have no area from above and would divide by zero.
    if (std::abs(den) < 1e-9f) continue;
    float l0 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / den;
    float l1 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / den;
    float l2 = 1 - l0 - l1;
    // A little slack, so that a point on an edge shared by two triangles is not rounded out of
    // both.
    const float e = -1e-5f;
    if (l0 >= e && l1 >= e && l2 >= e) {
      y = l0 * a.y + l1 * b.y + l2 * c.y;
      return true;
    }
  }
  // y is left untouched on a miss, so callers must look at the result before using it.
  return false;
}

TEST(AssetGen, PlantsStandOnTheSeabedClearOfTheProps) {
  const Bytes& raw = All().at(143);
  Fsf seabed = ReadFsf(All().at(140), 1);
  std::vector<Fsf> props;
  for (int id : {150, 151, 152, 158}) props.push_back(ReadFsf(All().at(id), 1));
  V3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < 115; ++i) {
    float x = F32(raw, i * 12), y = F32(raw, i * 12 + 4), z = F32(raw, i * 12 + 8);
    lo = {std::min(lo.x, x), std::min(lo.y, y), std::min(lo.z, z)};
    hi = {std::max(hi.x, x), std::max(hi.y, y), std::max(hi.z, z)};
    float ground = 0;
    ASSERT_TRUE(MeshHeight(seabed, x, z, ground)) << i;
    EXPECT_NEAR(y, ground, 1e-3f) << "plant " << i;
    for (const Fsf& p : props) {
      float over;
      // over has no value until MeshHeight returns true, so the order of the && operands matters.
      EXPECT_FALSE(MeshHeight(p, x, z, over) && over > y) << "plant " << i << " under or inside a prop";
      for (const FsfVertex& v : p.frames[0]) {
        // Prop vertices 2.5 or more above the plant's foot may come close in plan; lower ones must
        // stay over 1 unit away horizontally.
        if (v.p.y < y + 2.5f) {
          EXPECT_GT(std::hypot(v.p.x - x, v.p.z - z), 1.0f) << "plant " << i;
        }
      }
    }
  }
  EXPECT_GE(lo.x, -23.9f - 1e-4f);
  EXPECT_LE(hi.x, 24.3f + 1e-4f);
  EXPECT_GE(lo.z, -17.1f - 1e-4f);
  EXPECT_LE(hi.z, 36.6f + 1e-4f);
  EXPECT_GE(lo.y, -9.1f);
  EXPECT_LE(hi.y, -6.2f);
  // Together with the limits above, this demands that the plants spread to all four borders: the
  // smallest x, for instance, has to lie between -23.9 and -23.0.
  EXPECT_LT(lo.x, -23.0f);
  EXPECT_GT(hi.x, 23.5f);
  EXPECT_LT(lo.z, -16.0f);
  EXPECT_GT(hi.z, 35.5f);
}

// The props rest on the sand: under each one's lowest vertices the seabed is
// no lower (nothing hovers) and not far higher (nothing sinks out of sight);
// the wreck's stern goes into it.
TEST(AssetGen, PropsRestOnTheSand) {
  Fsf seabed = ReadFsf(All().at(140), 1);
  struct Prop {
    int id;
    const char* name;
    float deepest;  // how far the lowest vertex may sit below the sand
  };
  for (const Prop& prop : {Prop{152, "chest", 0.35f}, Prop{151, "skeleton", 0.35f},
                           Prop{158, "wreck", 1.0f}}) {
    Fsf m = ReadFsf(All().at(prop.id), 1);
    float bottom = 1e9f;
    for (const FsfVertex& v : m.frames[0]) bottom = std::min(bottom, v.p.y);
    float highestGap = -1e9f, lowestGap = 1e9f;
    for (const FsfVertex& v : m.frames[0]) {
      // Only vertices within 0.05 of the lowest one count as contact points; the rest of the prop
      // may stand as high as it likes.
      if (v.p.y > bottom + 0.05f) continue;
      float ground = 0;
      ASSERT_TRUE(MeshHeight(seabed, v.p.x, v.p.z, ground)) << prop.name;
      // A gap is vertex height minus sand height, so negative means buried. For the chest every
      // contact vertex must have a gap between -0.35 and 0.02.
      highestGap = std::max(highestGap, v.p.y - ground);
      lowestGap = std::min(lowestGap, v.p.y - ground);
    }
    EXPECT_LE(highestGap, 0.02f) << prop.name << " hovers, lowest vertices from " << lowestGap
                                 << " to " << highestGap << " over the sand";
    EXPECT_GE(lowestGap, -prop.deepest) << prop.name << " sinks";
    if (prop.id == 158) {
      EXPECT_LT(lowestGap, -0.1f) << "the wreck's stern is buried";
    }
  }
}

// Vertical extent of the vertices in a slab of x: fins make the tail tall.
float SpanY(const std::vector<FsfVertex>& v, float x0, float x1) {
  // A slab without vertices returns -2e9, so a slab should be placed to touch at least one vertex,
  // as the fish test does by starting at lo and ending at hi.
  float lo = 1e9f, hi = -1e9f;
  for (const FsfVertex& p : v)
    if (p.p.x >= x0 && p.p.x <= x1) lo = std::min(lo, p.p.y), hi = std::max(hi, p.p.y);
  return hi - lo;
}

TEST(AssetGen, SharkPosesShareTopologyAndFaceMinusX) {
  std::vector<Fsf> poses;
  for (int id = 169; id <= 172; ++id) poses.push_back(ReadFsf(All().at(id), 1));
  for (int id = 170; id <= 172; ++id) {
    const Bytes &a = All().at(169), &b = All().at(id);
    size_t off = poses[0].indexOffset;
    // Compares the index bytes from the first pose's offset to the end of the file. Identical
    // lists mean that vertex i belongs to the same triangles in each pose.
    EXPECT_TRUE(std::equal(a.begin() + long(off), a.end(), b.begin() + long(off), b.end())) << id;
  }
  bool differ = false;
  for (const Fsf& p : poses) {
    float lo = 1e9f, hi = -1e9f;
    for (const FsfVertex& v : p.frames[0]) lo = std::min(lo, v.p.x), hi = std::max(hi, v.p.x);
    EXPECT_NEAR(hi - lo, 1040.0f, 40.0f);
    // Nose at -X: the foremost point is the snout on the centre line, the
    // rearmost the tip of the tall upper tail lobe.
    const FsfVertex *front = &p.frames[0][0], *back = front;
    for (const FsfVertex& v : p.frames[0]) {
      if (v.p.x < front->p.x) front = &v;
      if (v.p.x > back->p.x) back = &v;
    }
    EXPECT_LT(std::abs(front->p.y), 50.0f);
    EXPECT_GT(back->p.y, 150.0f);
    // The origin lies inside the body: body vertices near x = 0 surround it.
    float ylo = 1e9f, yhi = -1e9f, zlo = 1e9f, zhi = -1e9f;
    // If no vertex lies this close to x = 0, the limits keep their starting values and the check
    // below fails instead of passing on nothing.
    for (const FsfVertex& v : p.frames[0])
      if (std::abs(v.p.x) < 15) ylo = std::min(ylo, v.p.y), yhi = std::max(yhi, v.p.y), zlo = std::min(zlo, v.p.z),
                                zhi = std::max(zhi, v.p.z);
    EXPECT_TRUE(ylo < -20 && yhi > 20 && zlo < -20 && zhi > 20);
    // The first pose is compared with itself and adds nothing; one of the other three has to
    // differ.
    differ = differ || std::memcmp(&p.frames[0][0], &poses[0].frames[0][0], 32 * p.count) != 0;
  }
  EXPECT_TRUE(differ);
  // Normals point away from the body's axis on most vertices.
  int outward = 0, flank = 0;
  // The dot product of position and normal, taken in y and z only, is positive when the normal
  // points away from the x axis. The slab of x and the y and z limits select the sides of the body
  // and leave out the tail and the tall fins.
  for (const FsfVertex& v : poses[0].frames[0])
    if (v.p.x > -400 && v.p.x < 0 && std::abs(v.p.y) < 50 && std::abs(v.p.z) < 100)
      ++flank, outward += (v.p.y * v.n.y + v.p.z * v.n.z) > 0;
  // Keeps the ratio below meaningful: with 300 flank vertices, more than 285 must point outward.
  EXPECT_GT(flank, 200);
  EXPECT_GT(outward, flank * 95 / 100);
}

// Frame 1 is the middle pose that the others are measured against: behind the head, frame 0 swings
// towards +Z and frame 2 towards -Z.
TEST(AssetGen, FishFramesDifferOnlyBehindTheHead) {
  Fsf fish = ReadFsf(All().at(156), 3);
  float lo = 1e9f, hi = -1e9f;
  for (const FsfVertex& v : fish.frames[1]) lo = std::min(lo, v.p.x), hi = std::max(hi, v.p.x);
  EXPECT_NEAR(hi - lo, 1.0f, 0.15f);
  // The 0.1 slab at the low end must be over twice as tall as the one at the high end, which puts
  // the tail fin at -X.
  EXPECT_GT(SpanY(fish.frames[1], lo, lo + 0.1f), 2 * SpanY(fish.frames[1], hi - 0.1f, hi));  // nose at +X
  int swung = 0;
  for (uint32_t i = 0; i < fish.count; ++i) {
    const FsfVertex &a = fish.frames[0][i], &b = fish.frames[1][i], &c = fish.frames[2][i];
    // The head keeps its place in every frame, and away from the bend its
    // normals too, bit for bit.
    if (b.p.x >= 0.1f) {
      EXPECT_EQ(std::memcmp(&a.p, &b.p, 12), 0) << i;
      EXPECT_EQ(std::memcmp(&c.p, &b.p, 12), 0) << i;
    }
    // Between 0.1 and 0.3 positions are fixed but normals may still change, because the bend next
    // to them alters the surface direction; past 0.3 all 32 bytes have to match.
    if (b.p.x > 0.3f) {
      EXPECT_EQ(std::memcmp(&a, &b, 32), 0) << i;
      EXPECT_EQ(std::memcmp(&c, &b, 32), 0) << i;
    }
    if (b.p.x < -0.3f) {
      EXPECT_GT(a.p.z, b.p.z) << i;
      EXPECT_LT(c.p.z, b.p.z) << i;
      ++swung;
    }
  }
  // Without this, a fish with no vertices behind -0.3 would pass the swing checks unseen.
  EXPECT_GT(swung, 10);
}

TEST(AssetGen, SurfLoopsSeamlesslyAndNeverClips) {
  const Bytes& w = All().at(145);
  // A 44-byte header and 93500 samples of 16 bits, about 8.5 seconds at 11025 Hz.
  ASSERT_EQ(w.size(), 44u + 187000u);
  EXPECT_EQ(std::memcmp(w.data(), "RIFF", 4), 0);
  EXPECT_EQ(U32(w, 4), 36u + 187000u);
  EXPECT_EQ(std::memcmp(&w[8], "WAVEfmt ", 8), 0);
  EXPECT_EQ(U32(w, 16), 16u);
  EXPECT_EQ(U16(w, 20), 1u);
  EXPECT_EQ(U16(w, 22), 1u);
  EXPECT_EQ(U32(w, 24), 11025u);
  EXPECT_EQ(U32(w, 28), 22050u);
  EXPECT_EQ(U16(w, 32), 2u);
  EXPECT_EQ(U16(w, 34), 16u);
  EXPECT_EQ(std::memcmp(&w[36], "data", 4), 0);
  EXPECT_EQ(U32(w, 40), 187000u);
  std::vector<int> s;
  // The cast to int16_t restores the sign: FFFF (hex) becomes -1, not 65535.
  for (size_t o = 44; o < w.size(); o += 2) s.push_back(int16_t(U16(w, o)));
  std::vector<int> deltas;
  int peak = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    peak = std::max(peak, std::abs(s[i]));
    // Holds only steps inside the sound; the jump from the last sample back to the first is kept
    // out because it is judged against these.
    if (i + 1 < s.size()) deltas.push_back(std::abs(s[i + 1] - s[i]));
  }
  EXPECT_LT(peak, 32000);
  EXPECT_GT(peak, 8000);  // audible
  std::sort(deltas.begin(), deltas.end());
  int seam = std::abs(s.front() - s.back());
  // The jump at the loop point may be no larger than the 99th percentile of the ordinary steps,
  // here element 92564 of 93499 after sorting, so it does not stand out as a click.
  EXPECT_LE(seam, deltas[deltas.size() * 99 / 100]);
  // The loudness at the end matches the start (no step in the swell).
  auto rms = [&](size_t from, size_t n) {
    double sum = 0;
    for (size_t i = from; i < from + n; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / n);
  };
  // Compares 300 samples, about 27 ms, at each end. The fixed 30 keeps the limit from shrinking to
  // nothing when the start is quiet: a loudness of 1000 allows a difference of 380.
  EXPECT_NEAR(rms(0, 300), rms(s.size() - 300, 300), 0.35 * rms(0, 300) + 30);
}

// Mean absolute difference of the red channel, from 0 to 255. b is indexed by a's size, so both
// images must have the same dimensions.
double MeanDiff(const assetgen::Image& a, const assetgen::Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
  return sum / (a.rgba.size() / 4);
}

TEST(AssetGen, CausticsTileAndLoop) {
  std::vector<assetgen::Image> f;
  for (int i = 0; i < 32; ++i) f.push_back(assetgen::MakeCausticFrame(i));
  double step = 0;
  // The largest change between neighbouring frames is the yardstick for the jump from frame 31
  // back to frame 0, which may exceed it by a tenth.
  for (int i = 0; i + 1 < 32; ++i) step = std::max(step, MeanDiff(f[size_t(i)], f[size_t(i + 1)]));
  EXPECT_LE(MeanDiff(f[31], f[0]), step * 1.1);
  EXPECT_GT(MeanDiff(f[0], f[16]), 0.5);  // it moves
  // Across the wrap the pattern continues like it does inside the picture.
  const assetgen::Image& a = f[0];
  // inner adds 63 neighbouring pairs for each row and column, wrap only the one pair across the
  // border. Dividing inner by 63 therefore compares equal numbers of pairs, 128 on each side, and
  // the extra 64 grants half a level per pair.
  double inner = 0, wrap = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x + 1 < 64; ++x)
      inner += std::abs(a.At(x, y)[0] - a.At(x + 1, y)[0]) + std::abs(a.At(y, x)[0] - a.At(y, x + 1)[0]);
    wrap += std::abs(a.At(63, y)[0] - a.At(0, y)[0]) + std::abs(a.At(y, 63)[0] - a.At(y, 0)[0]);
  }
  EXPECT_LT(wrap, inner / 63 * 1.5 + 64);
}

TEST(AssetGen, SkyFacesMeetAtTheirEdgesAndAreBright) {
  std::vector<assetgen::Image> face;
  for (int i = 0; i < 6; ++i) face.push_back(assetgen::MakeSkyFace(i));
  // Round the horizon: the left column of each side face meets the right
  // column of the next (+X, +Z, -X, -Z); the step there is like any inside.
  const int ring[4] = {0, 4, 1, 5};
  // Both sums cover 4 * 256 * 3 samples, so they compare directly: seam across the joins, inner
  // across the two middle columns of the same faces. The 256 keeps a very smooth sky from failing
  // on rounding.
  double seam = 0, inner = 0;
  for (int k = 0; k < 4; ++k)
    for (int y = 0; y < 256; ++y)
      for (int c = 0; c < 3; ++c) {
        // The % 4 closes the ring by joining the last face to the first.
        seam += std::abs(face[size_t(ring[k])].At(0, y)[c] - face[size_t(ring[(k + 1) % 4])].At(255, y)[c]);
        inner += std::abs(face[size_t(ring[k])].At(127, y)[c] - face[size_t(ring[k])].At(128, y)[c]);
      }
  EXPECT_LT(seam, inner * 1.5 + 256);
  for (const auto& f : face) {
    double lum = 0;
    for (size_t i = 0; i < f.rgba.size(); i += 4) lum += (f.rgba[i] + f.rgba[i + 1] + f.rgba[i + 2]) / 3.0;
    EXPECT_GT(lum / (f.rgba.size() / 4), 150.0);
  }
}

// Icon 101: what Explorer and the loader read from the .ico, and one
// picture at every size.
struct IconImage {
  int side = 0;
  std::vector<uint8_t> rgba;  // top row first
  // Truncates to a pixel, so u and v must stay below 32. At 48 pixels the point (16, 3) falls on
  // column 24, row 4; at 16 pixels on column 8, row 1.
  const uint8_t* At(double u, double v) const {  // design point, 0..32
    return &rgba[(size_t(v / 32 * side) * side + size_t(u / 32 * side)) * 4];
  }
};

// Reads an uncompressed icon image: a 40-byte header, 32-bit colour rows, then a 1-bit mask. Both
// parts run bottom-up, and the result is turned to top row first so that it lines up with the PNG
// image.
IconImage ReadDibIcon(const Bytes& b, size_t off, size_t size, int side) {
  IconImage img{side, std::vector<uint8_t>(size_t(side) * side * 4)};
  EXPECT_EQ(U32(b, off), 40u);
  EXPECT_EQ(int(U32(b, off + 4)), side);
  EXPECT_EQ(int(U32(b, off + 8)), 2 * side);  // colour and mask
  EXPECT_EQ(U16(b, off + 14), 32u);
  // Mask rows are padded to 32 bits: 4 bytes for 16 or 32 pixels, 8 for 48.
  const size_t maskStride = size_t((side + 31) / 32) * 4;
  EXPECT_EQ(size, 40 + size_t(side) * side * 4 + maskStride * side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const size_t row = size_t(side - 1 - y);  // bottom-up
      const uint8_t* p = &b[off + 40 + (row * side + x) * 4];
      uint8_t* q = &img.rgba[(size_t(y) * side + x) * 4];
      // Stored as B, G, R, A and swapped to R, G, B, A, the order ReadPngIcon asks for.
      q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
      // The leftmost pixel is the highest bit: x = 10 is bit 20 (hex) of byte 1. The mask has to
      // be set exactly where alpha is 0, so that a reader that ignores alpha cuts out the same
      // shape.
      const bool masked = b[off + 40 + size_t(side) * side * 4 + row * maskStride + x / 8] & (0x80 >> (x % 8));
      EXPECT_EQ(masked, q[3] == 0) << side << " px at " << x << "," << y;
    }
  return img;
}

IconImage ReadPngIcon(const Bytes& b, size_t off, size_t size) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  IconImage img;
  // On failure the image comes back with no pixels, which the point checks later skip.
  if (!png_image_begin_read_from_memory(&png, &b[off], size)) {
    ADD_FAILURE() << "not a PNG";
    return img;
  }
  // Must be set after the header is read, which fills in the file's own format, and before
  // PNG_IMAGE_SIZE, which works out the buffer size from it.
  png.format = PNG_FORMAT_RGBA;
  img.side = int(png.width);
  EXPECT_EQ(png.width, png.height);
  img.rgba.resize(PNG_IMAGE_SIZE(png));
  EXPECT_TRUE(png_image_finish_read(&png, nullptr, img.rgba.data(), 0, nullptr));
  return img;
}

TEST(AssetGen, IconHasEveryExplorerSizeOfOnePicture) {
  const Bytes ico = assetgen::MakeIconFile();
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(U16(ico, 0), 0u);
  ASSERT_EQ(U16(ico, 2), 1u);  // icon, not cursor
  ASSERT_EQ(U16(ico, 4), 4u);
  ASSERT_GE(ico.size(), 6u + 4 * 16);
  std::vector<IconImage> images;
  for (size_t i = 0; i < 4; ++i) {
    const size_t e = 6 + 16 * i;
    // One byte cannot hold 256, so the directory stores 0 for it.
    const int side = ico[e] ? ico[e] : 256;
    EXPECT_EQ(ico[e + 1], ico[e]);
    EXPECT_EQ(U16(ico, e + 6), 32u);
    const size_t size = U32(ico, e + 8), off = U32(ico, e + 12);
    // Has to come before the signature is read at off; a bad directory entry would otherwise read
    // outside the file.
    ASSERT_LE(off + size, ico.size());
    SCOPED_TRACE(side);
    const bool png = std::memcmp(&ico[off], "\x89PNG\r\n\x1a\n", 8) == 0;
    // Explorer reads its large views from a PNG image; the small ones stay
    // bitmaps, which every version of Windows reads.
    EXPECT_EQ(png, side == 256);
    images.push_back(png ? ReadPngIcon(ico, off, size) : ReadDibIcon(ico, off, size, side));
    EXPECT_EQ(images.back().side, side);
  }
  EXPECT_EQ(images[0].side, 256);
  EXPECT_EQ(images[1].side, 48);
  EXPECT_EQ(images[2].side, 32);
  EXPECT_EQ(images[3].side, 16);

  // Design points (0..32) and what each size shows there.
  enum Kind { Clear, Water, Fish, Eye };
  // Coordinates are on the 32-unit design grid, so a single table serves all four sizes. Each
  // point must keep clear of outlines, because at 16 pixels one pixel spans 2 units.
  const struct {
    double u, v;
    Kind kind;
  } points[] = {
      {0.3, 0.3, Clear},  {31.7, 31.7, Clear}, {16, 3, Water},  {16, 29, Water},
      {3, 17, Water},     {13, 19, Fish},      {26, 17, Water}, {28, 13, Fish},
      {8.8, 15.6, Eye},
  };
  for (const IconImage& img : images) {
    // A failed decode has already been reported, and At would index an empty vector.
    if (img.rgba.empty()) continue;
    for (const auto& pt : points) {
      const uint8_t* p = img.At(pt.u, pt.v);
      SCOPED_TRACE(::testing::Message() << img.side << " px at " << pt.u << "," << pt.v);
      EXPECT_EQ(p[3], pt.kind == Clear ? 0 : 255);
      if (pt.kind == Water) { EXPECT_GT(p[2], p[0] + 30); }        // blue-green
      if (pt.kind == Fish) { EXPECT_GT(p[0], p[2] + 100); }        // orange
      if (pt.kind == Eye) { EXPECT_LT(p[0] + p[1] + p[2], 200); }  // dark
    }
  }
}

}  // namespace

// The plant cut-out: every texel the device can show lies under its
// triangles, which neither overlap nor meet in T-junctions (where the
// rasteriser may crack an edge or cover a pixel twice).
TEST(AssetGen, PlantCutoutCoversTheVisibleTexelsOnce) {
  const assetgen::Image grass = assetgen::DecodeDxt3(All().at(162));
  const Bytes& b = All().at(173);
  ASSERT_GE(b.size(), 4u);
  // Layout, all 16-bit: vertex count n, n pairs of x and y, index count m, then m indices. That
  // makes 4 + 4n + 2m bytes, and the size check that follows ensures the second count can be read.
  const uint32_t n = U16(b, 0);
  ASSERT_GE(b.size(), 4 + 4 * size_t(n));
  std::vector<std::pair<int, int>> v;
  for (uint32_t i = 0; i < n; ++i) v.push_back({int(U16(b, 2 + 4 * i)), int(U16(b, 4 + 4 * i))});
  const uint32_t m = U16(b, 2 + 4 * n);
  ASSERT_EQ(b.size(), 4 + 4 * size_t(n) + 2 * size_t(m));
  ASSERT_EQ(m % 3, 0u);
  // Vertices are texel corners, not centres. Corners 1 to 255 enclose texels 1 to 254, so the
  // outermost ring of texels stays outside.
  for (const auto& [x, y] : v) {
    EXPECT_TRUE(x >= 1 && x <= 255 && y >= 1 && y <= 255) << x << "," << y;
  }
  // Texel centres, nudged off the lines through texel corners.
  std::vector<int> covered(256 * 256, 0);
  double area = 0;
  for (uint32_t t = 0; t < m; t += 3) {
    const auto a = v[U16(b, 4 + 4 * n + 2 * t)], c = v[U16(b, 6 + 4 * n + 2 * t)],
               d = v[U16(b, 8 + 4 * n + 2 * t)];
    // Twice the signed area, in whole numbers and so exact; its sign is the winding, and either
    // one is accepted.
    const long twice = long(c.first - a.first) * (d.second - a.second) -
                       long(d.first - a.first) * (c.second - a.second);
    ASSERT_NE(twice, 0) << "no degenerate triangle";
    area += std::abs(twice) / 2.0;
    // The sign tells on which side of the line from p to q the point lies, and 0 means exactly on
    // it. For whole-number vertices the result is exact, so the T-junction test can compare with
    // 0.
    auto side = [](std::pair<int, int> p, std::pair<int, int> q, double x, double y) {
      return (q.first - p.first) * (y - p.second) - (x - p.first) * (q.second - p.second);
    };
    for (int y = 1; y < 255; ++y)
      for (int x = 1; x < 255; ++x) {
        // The nudges differ in x and y because equal ones would slide a centre along a diagonal:
        // (10.5, 10.5) would stay on the line y = x and count for neither triangle beside it.
        const double px = x + 0.5 + 1e-4, py = y + 0.5 + 1.41421356e-4;
        const double s1 = side(a, c, px, py), s2 = side(c, d, px, py), s3 = side(d, a, px, py);
        if ((s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0)) ++covered[y * 256 + x];
      }
    // A vertex inside an edge of this triangle would be a T-junction.
    for (const auto& p : v)
      for (auto [e0, e1] : {std::pair{a, c}, std::pair{c, d}, std::pair{d, a}}) {
        // Corners shared with the triangle are skipped by position. Any other vertex on the line
        // is then a fault only if it lies between the edge's ends, which the box test decides.
        if (p == e0 || p == e1 || side(e0, e1, p.first, p.second) != 0) continue;
        const bool inside = std::min(e0.first, e1.first) <= p.first &&
                            p.first <= std::max(e0.first, e1.first) &&
                            std::min(e0.second, e1.second) <= p.second &&
                            p.second <= std::max(e0.second, e1.second);
        EXPECT_FALSE(inside) << "vertex " << p.first << "," << p.second << " on an edge";
      }
  }
  int visible = 0;
  for (int y = 1; y < 255; ++y)
    for (int x = 1; x < 255; ++x) {
      // A fully transparent texel may be covered once or not at all; one with any alpha needs
      // exactly one triangle.
      EXPECT_LE(covered[y * 256 + x], 1) << "texel " << x << "," << y << " covered twice";
      if (grass.At(x, y)[3] == 0) continue;
      ++visible;
      EXPECT_EQ(covered[y * 256 + x], 1) << "texel " << x << "," << y << " has alpha, uncovered";
    }
  EXPECT_GT(visible, 0);
  // The limit is 32258 square texels. The sum of the triangle areas equals the covered area only
  // because overlaps are ruled out above.
  EXPECT_LT(area, 0.5 * 254 * 254) << "the cut-out leaves most of the quad out";
  // The quad's level edges stay whole: one edge from corner to corner.
  for (int y : {1, 255}) {
    // Counts vertices strictly between the corners of the top and bottom edges; a single one would
    // split the edge.
    int on = 0;
    for (const auto& p : v) on += p.second == y && p.first > 1 && p.first < 255;
    EXPECT_EQ(on, 0) << "row " << y << " in one piece";
  }
}
