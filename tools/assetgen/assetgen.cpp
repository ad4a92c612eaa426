// What makes each asset of the table; the row's kind says how it is encoded.
#include <cstring>

#include "assets/asset_table.h"
#include "gen.h"

namespace assetgen {

// Expands the table's runs in table order: a run with first 10 and count 3 adds 10, 11 and 12. The
// list is built on the first call and lives until the program ends, so the reference stays valid.
const std::vector<int>& AssetIds() {
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (const assets::AssetRun& run : assets::kAssetTable)
      for (int i = 0; i < run.count; ++i) v.push_back(run.first + i);
    return v;
  }();
  return ids;
}

namespace {

// Writes bare x, y, z floats, 12 bytes a position, in the machine's own byte order and with no
// header or count.
Bytes PlantBytes() {
  Bytes b;
  for (const Vec3& p : MakePlantPositions())
    for (float f : {p.x, p.y, p.z}) {
      uint8_t q[4];
      std::memcpy(q, &f, 4);
      b.insert(b.end(), q, q + 4);
    }
  return b;
}

Image FlatYellow() {
  Image img(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      uint8_t* p = img.At(x, y);
      p[0] = 247, p[1] = 242, p[2] = 188, p[3] = 255;
    }
  return img;
}

// The table's kind decides the encoding; a kind that is not a picture (or
// not a mesh) gives no bytes, and the build stops there.
Bytes EncodePicture(assets::AssetKind kind, const Image& img) {
  using K = assets::AssetKind;
  switch (kind) {
    case K::JpegBaseline: return EncodeJpeg(img, false);
    case K::JpegProgressive: return EncodeJpeg(img, true);
    case K::Tga: return EncodeTga(img);
    case K::Bmp: return EncodeBmp(img);
    case K::DdsDxt3: return EncodeDdsDxt3(img);
    default: return {};
  }
}

Bytes EncodeMesh(assets::AssetKind kind, const Mesh& m) {
  return kind == assets::AssetKind::Fsf ? EncodeFsf(m) : Bytes{};
}

}  // namespace

Bytes GenerateAsset(int id) {
  // The id is looked up as a run, and an id outside the table gives empty bytes.
  const assets::AssetRun* run = assets::FindAssetRun(uint32_t(id));
  if (!run) return {};
  namespace a = assets::id;
  // Position within the run, so id 12 in a run starting at 10 gives 2. Only the caustic frames,
  // sky faces and shark poses use it.
  const int i = id - run->first;
  const assets::AssetKind kind = run->kind;
  // Switches on the run's first id, so all ids of a run reach the same case. A new run needs a
  // case here, or it falls to the default and yields no bytes.
  switch (run->first) {
    case a::kSharkSkin: return EncodePicture(kind, MakeSharkSkin());
    case a::kCausticFrames: return EncodePicture(kind, MakeCausticFrame(i));
    case a::kSeabed: return EncodeMesh(kind, MakeSeabed());
    case a::kSand: return EncodePicture(kind, MakeSand());
    case a::kPlantPositions: return PlantBytes();
    // Like the plant positions and the sea grass cutout, this comes back as finished bytes, so the
    // table's kind is not consulted.
    case a::kSurf: return MakeSurfWav();
    case a::kRock: return EncodePicture(kind, MakeRock());
    case a::kBone: return EncodePicture(kind, FlatYellow());
    case a::kChestWood: return EncodePicture(kind, MakeChestWood());
    case a::kShaftGlow: return EncodePicture(kind, MakeGlow());
    case a::kRockFormation: return EncodeMesh(kind, MakeRocks());
    case a::kSkeleton: return EncodeMesh(kind, MakeSkeleton());
    case a::kWoodenChest: return EncodeMesh(kind, MakeChest());
    case a::kFishSkin: return EncodePicture(kind, MakeFishSkin());
    case a::kFish: return EncodeMesh(kind, MakeFish());
    case a::kWreck: return EncodeMesh(kind, MakeWreck());
    case a::kWreckPlanks: return EncodePicture(kind, MakeWreckPlanks());
    case a::kSeaGrass: return EncodePicture(kind, MakeSeaGrass());
    case a::kSkyFaces: return EncodePicture(kind, MakeSkyFace(i));
    // Builds all the poses to keep one, which is why GenerateAllAssets does not come through here
    // for them.
    case a::kSharkPoses: return EncodeMesh(kind, MakeSharkPoses()[size_t(i)]);
    case a::kSeaGrassCutout: return MakeSeaGrassCutout();
    default: return {};
  }
}

std::map<int, Bytes> GenerateAllAssets() {
  std::map<int, Bytes> out;
  // The poses are made together: once, not once per pose.
  const assets::AssetRun& shark = *assets::FindAssetRun(assets::id::kSharkPoses);
  const std::vector<Mesh> poses = MakeSharkPoses();
  for (int id : AssetIds()) {
    // Must encode a pose just as GenerateAsset does, so that both give the same bytes for an id.
    if (shark.Holds(uint32_t(id))) out[id] = EncodeMesh(shark.kind, poses[size_t(id - shark.first)]);
    else out[id] = GenerateAsset(id);
  }
  return out;
}

}  // namespace assetgen
