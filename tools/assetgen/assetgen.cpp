// The asset table: which generator and which encoder make each id.
#include <cstring>

#include "gen.h"

namespace assetgen {

const std::vector<int>& AssetIds() {
  static const std::vector<int> ids = [] {
    std::vector<int> v{102};
    for (int i = 107; i <= 138; ++i) v.push_back(i);
    for (int i : {140, 141, 143, 145, 146, 147, 148, 149, 150, 151, 152, 154, 156, 158, 159, 162})
      v.push_back(i);
    for (int i = 163; i <= 173; ++i) v.push_back(i);
    return v;
  }();
  return ids;
}

namespace {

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

}  // namespace

Bytes GenerateAsset(int id) {
  if (id >= 107 && id <= 138) return EncodeTga(MakeCausticFrame(id - 107));
  if (id >= 163 && id <= 168) return EncodeJpeg(MakeSkyFace(id - 163), false);
  if (id >= 169 && id <= 172) return EncodeFsf(MakeSharkPoses()[size_t(id - 169)]);
  switch (id) {
    case 102: return EncodeJpeg(MakeSharkSkin(), true);
    case 140: return EncodeFsf(MakeSeabed());
    case 141: return EncodeJpeg(MakeSand(), false);
    case 143: return PlantBytes();
    case 145: return MakeSurfWav();
    case 146: return EncodeJpeg(MakeRock(), false);
    case 147: return EncodeBmp(FlatYellow());
    case 148: return EncodeJpeg(MakeChestWood(), true);
    case 149: return EncodeTga(MakeGlow());
    case 150: return EncodeFsf(MakeRocks());
    case 151: return EncodeFsf(MakeSkeleton());
    case 152: return EncodeFsf(MakeChest());
    case 154: return EncodeJpeg(MakeFishSkin(), true);
    case 156: return EncodeFsf(MakeFish());
    case 158: return EncodeFsf(MakeWreck());
    case 159: return EncodeJpeg(MakeWreckPlanks(), true);
    case 162: return EncodeDdsDxt3(MakeSeaGrass());
    case 173: return MakeSeaGrassCutout();
    default: return {};
  }
}

std::map<int, Bytes> GenerateAllAssets() {
  std::map<int, Bytes> out;
  std::vector<Mesh> shark = MakeSharkPoses();
  for (int id : AssetIds()) {
    if (id >= 169 && id <= 172) out[id] = EncodeFsf(shark[size_t(id - 169)]);
    else out[id] = GenerateAsset(id);
  }
  return out;
}

}  // namespace assetgen
