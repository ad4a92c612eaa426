// The asset table against what the build embedded and what the store
// answers: the program carries exactly the table's ids, each encoded as its
// row says, and the store answers those ids and no other.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assets/asset_table.h"
#include "assets/resource_store.h"
#include "tests/assets/fixtures.h"

#ifdef _WIN32
#include <windows.h>
#else
#include "assets/embedded_table.h"
#endif

using namespace assets;

namespace {

// The ids the build put into the program: resources of type "DDS", or the
// linked table.
std::set<uint16_t> EmbeddedIds() {
  std::set<uint16_t> ids;
#ifdef _WIN32
  EnumResourceNamesA(
      nullptr, "DDS",
      [](HMODULE, LPCSTR, LPSTR name, LONG_PTR out) -> BOOL {
        // A named resource of the type would be a stranger: count it as id 0.
        reinterpret_cast<std::set<uint16_t>*>(out)->insert(
            IS_INTRESOURCE(name) ? uint16_t(reinterpret_cast<uintptr_t>(name)) : 0);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&ids));
#else
  for (unsigned i = 0; i < kEmbeddedAssetCount; ++i) ids.insert(uint16_t(kEmbeddedAssets[i].id));
#endif
  return ids;
}

uint32_t U16(const AssetBytes& b, size_t o) { return uint32_t(b.data[o]) | uint32_t(b.data[o + 1]) << 8; }
bool At(const AssetBytes& b, size_t o, const char* text) {
  const size_t n = std::strlen(text);
  return o + n <= b.size && std::memcmp(b.data + o, text, n) == 0;
}

// The JPEG's first start-of-frame marker: 0xC0 baseline, 0xC2 progressive.
int JpegFrameMarker(const AssetBytes& b) {
  if (b.size < 4 || b.data[0] != 0xFF || b.data[1] != 0xD8) return -1;
  for (size_t o = 2; o + 4 <= b.size && b.data[o] == 0xFF;) {
    const uint8_t m = b.data[o + 1];
    if (m == 0xC0 || m == 0xC2) return m;
    o += 2 + (size_t(b.data[o + 2]) << 8 | b.data[o + 3]);
  }
  return -1;
}

// Whether the bytes are what the row's kind says; the reason when not.
std::string KindMismatch(AssetKind kind, const AssetBytes& b) {
  switch (kind) {
    case AssetKind::JpegBaseline:
      return JpegFrameMarker(b) == 0xC0 ? "" : "not a baseline JPEG";
    case AssetKind::JpegProgressive:
      return JpegFrameMarker(b) == 0xC2 ? "" : "not a progressive JPEG";
    case AssetKind::Tga:
      return b.size > 18 && At(b, b.size - 18, "TRUEVISION-XFILE.") ? "" : "no TGA 2.0 footer";
    case AssetKind::Bmp:
      return At(b, 0, "BM") ? "" : "not a BMP";
    case AssetKind::DdsDxt3:
      return At(b, 0, "DDS ") && At(b, 84, "DXT3") ? "" : "not a DXT3 DDS";
    case AssetKind::Fsf:
      return At(b, 0, "FSF") ? "" : "not an FSF mesh";
    case AssetKind::Wav:
      return At(b, 0, "RIFF") && At(b, 8, "WAVE") ? "" : "not a WAV";
    case AssetKind::Positions:
      return b.size > 0 && b.size % 12 == 0 ? "" : "not whole float triples";
    case AssetKind::Cutout: {
      if (b.size < 4) return "too short for a cut-out";
      const size_t indexCount = 2 + 4 * size_t(U16(b, 0));
      if (indexCount + 2 > b.size) return "cut-out vertices run past the end";
      return b.size == indexCount + 2 + 2 * size_t(U16(b, indexCount)) ? "" : "cut-out of the wrong size";
    }
  }
  return "a kind this test does not know";
}

TEST(AssetTable, TheProgramCarriesExactlyTheTablesIdsEachOfItsKind) {
  SetAssetSource(nullptr);
  const std::set<uint16_t> embedded = EmbeddedIds();
  for (uint16_t id : embedded) EXPECT_NE(FindAssetRun(id), nullptr) << id << " is embedded but not in the table";
  for (const AssetRun& run : kAssetTable)
    for (uint16_t i = 0; i < run.count; ++i) {
      const uint16_t id = uint16_t(run.first + i);
      EXPECT_EQ(embedded.count(id), 1u) << run.name << " (" << id << ") is not embedded";
      const AssetBytes bytes = LoadAssetResource(id);
      ASSERT_TRUE(bytes) << run.name << " (" << id << ") is not in the store";
      EXPECT_EQ(KindMismatch(run.kind, bytes), "") << run.name << " (" << id << ")";
    }
  EXPECT_EQ(embedded.size(), AssetIdCount());
}

TEST(AssetTable, TheStoreAnswersTheTablesIdsAndNoOther) {
  // A source that holds something for every id: only the table decides.
  class Everything : public AssetSource {
   public:
    AssetBytes Find(uint16_t) override { return {&byte_, 1}; }

   private:
    uint8_t byte_ = 0;
  } everything;
  SetAssetSource(&everything);
  std::vector<uint32_t> wrong;
  for (uint32_t id = 0; id <= 0xFFFF; ++id)
    if (bool(LoadAssetResource(uint16_t(id))) != (FindAssetRun(id) != nullptr)) wrong.push_back(id);
  SetAssetSource(nullptr);
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " ids answered against the table, first " << wrong[0];
}

TEST(AssetTable, RunsAreFoundByEveryIdTheyHoldAndByNoNeighbour) {
  for (const AssetRun& run : kAssetTable) {
    SCOPED_TRACE(run.name);
    EXPECT_EQ(FindAssetRun(run.first), &run);
    EXPECT_EQ(FindAssetRun(run.first + run.count - 1u), &run);
    EXPECT_NE(FindAssetRun(run.first - 1u), &run);
    EXPECT_NE(FindAssetRun(run.first + run.count), &run);
    EXPECT_EQ(AssetRunLength(run.first), run.count);
    if (run.count > 1) {
      EXPECT_EQ(AssetRunLength(uint16_t(run.first + 1)), 0);
    }
  }
  EXPECT_EQ(FindAssetRun(0), nullptr);
  EXPECT_EQ(FindAssetRun(0x10000), nullptr);
}

}  // namespace
