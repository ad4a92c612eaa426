// Writes a starting corpus for one fuzz target: small valid assets of its
// format, so that the fuzzer starts past the headers.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/vs_assembler.h"
#include "render/vertex_programs.h"
#include "tests/assets/fixtures.h"

namespace {

bool Write(const std::string& dir, const std::string& name, const fixtures::Bytes& bytes) {
  std::string path = dir + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose comes first in the expression so that the file is closed even after a short write. Its
  // result counts as well, since buffered bytes may reach the disk only then and fail there.
  return std::fclose(f) == 0 && ok;
}

// Arguments separated by NUL bytes, as the command-line targets read them.
fixtures::Bytes Words(std::initializer_list<const char*> list) {
  fixtures::Bytes b;
  for (const char* w : list) {
    // Each word keeps its own NUL, the last one included: "/p" and "12345" become 3 + 6 = 9 bytes,
    // which SplitArguments cuts back into the same two words.
    b.insert(b.end(), w, w + std::strlen(w));
    b.push_back(0);
  }
  return b;
}

}  // namespace

// Builds all the seeds of the target in memory and writes them at the end, so an unknown target or
// a program that does not assemble leaves DIR untouched. DIR must exist already, because fopen
// makes no folders. Returns 2 for wrong arguments or an unknown target, 1 when assembling or
// writing fails.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: fuzz_seeds TARGET DIR\n");
    return 2;
  }
  const std::string target = argv[1], dir = argv[2];
  std::vector<std::pair<std::string, fixtures::Bytes>> seeds;
  const fixtures::Pixels bands = fixtures::TwoBands(8, 8, 0xFFE01010, 0x801020D0);
  const fixtures::Pixels textured = fixtures::Textured(16, 16, 5);
  if (target == "jpeg") {
    // 13 by 7 is no multiple of the 8 by 8 JPEG block, so the last seed has partly filled blocks
    // at its right and bottom edges.
    seeds = {{"baseline", fixtures::EncodeJpeg(bands, false)},
             {"progressive", fixtures::EncodeJpeg(textured, true)},
             {"progressive_odd", fixtures::EncodeJpeg(fixtures::Textured(13, 7, 9), true, 60)}};
  } else if (target == "tga") {
    seeds = {{"bottom", fixtures::EncodeTga(bands)}, {"top", fixtures::EncodeTga(textured, true)}};
  } else if (target == "bmp") {
    // BMP rows are filled up to a multiple of 4 bytes. At three bytes a pixel, for example, a row
    // of 5 pixels takes 15 bytes and one of padding, while a row of 8 takes 24 and none.
    seeds = {{"even", fixtures::EncodeBmp(bands)},
             {"padded", fixtures::EncodeBmp(fixtures::Textured(5, 3, 2))}};
  } else if (target == "dds") {
    // A 16 by 16 picture is 4 by 4 blocks of 16 bytes each, 256 in all. The 2 by 2 picture is
    // smaller than a block but still needs a whole one, hence the first 16 bytes.
    fixtures::Bytes blocks(16 * 16);
    // The product wraps at 256, and as 31 is odd the 256 bytes all differ.
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 31);
    seeds = {{"16x16", fixtures::EncodeDds(16, 16, blocks)},
             {"2x2", fixtures::EncodeDds(2, 2, fixtures::Bytes(blocks.begin(), blocks.begin() + 16))}};
  } else if (target == "fsf") {
    seeds = {{"one", fixtures::MakeFsf(1, 6, 4)}, {"three", fixtures::MakeFsf(3, 5, 3)}};
  } else if (target == "texture") {
    // Two bytes of sizes, then a picture of each format.
    fixtures::Bytes blocks(16 * 16);
    for (size_t i = 0; i < blocks.size(); ++i) blocks[i] = uint8_t(i * 31);
    const std::pair<const char*, fixtures::Bytes> pictures[] = {
        {"jpeg", fixtures::EncodeJpeg(textured, false)},
        {"tga", fixtures::EncodeTga(bands)},
        {"bmp", fixtures::EncodeBmp(fixtures::Textured(5, 3, 2))},
        {"dds", fixtures::EncodeDds(16, 16, blocks)}};
    for (const auto& [name, bytes] : pictures) {
      // The texture target reads these two bytes as sizes: 7 gives a cube edge of 1 + 7 % 16 = 8,
      // and 100 gives a resampled picture 1 + 100 % 48 = 5 wide and 1 + 100 / 48 = 3 high. The
      // asset starts right after them.
      fixtures::Bytes seed = {7, 100};
      seed.insert(seed.end(), bytes.begin(), bytes.end());
      seeds.push_back({name, seed});
    }
  } else if (target == "vs_assembler" || target == "vs_tokens") {
    // The scene's own seven programs, as text or as tokens with their declarations.
    int n = 0;
    for (render::VertexProgramId id : render::kVertexProgramCreationOrder) {
      const std::string_view text = render::VertexProgramText(id);
      const std::string name = "program" + std::to_string(n++);
      if (target == "vs_assembler") {
        seeds.push_back({name, fixtures::Bytes(text.begin(), text.end())});
        continue;
      }
      std::vector<uint32_t> tokens;
      if (FAILED(gfx::AssembleVertexShader(text.data(), text.size(), &tokens))) return 1;
      // Tokens are 32-bit words copied in the machine's own byte order, four bytes each.
      fixtures::Bytes bytes(tokens.size() * 4);
      std::memcpy(bytes.data(), tokens.data(), bytes.size());
      seeds.push_back({name, bytes});
      const uint32_t* decl = render::VertexProgramDeclaration(id);
      // The count stops before the end marker, and the + 1 below takes the marker in, so the seed
      // stays a terminated declaration. Five words and the marker make 24 bytes.
      size_t count = 0;
      while (decl[count] != 0xFFFFFFFFu) ++count;
      fixtures::Bytes declBytes((count + 1) * 4);
      std::memcpy(declBytes.data(), decl, declBytes.size());
      seeds.push_back({name + "_declaration", declBytes});
    }
    // A binding on stream 12, which the input is too short to fill: skipped.
    if (target == "vs_tokens")
      seeds.push_back({"unfilled_stream", {0x0c, 0x00, 0x00, 0x20, 0x02, 0x00, 0x00, 0x40,
                                           0xff, 0xff, 0xff, 0xff}});
  } else if (target == "saver_args") {
    // In "env" the word with '=' has to come first: the target takes only the first word after the
    // program name as the window from the environment.
    seeds = {{"root", Words({"-root"})},
             {"window_id", Words({"-window-id", "0x200001", "--speed", "3", "-delay", "20000"})},
             {"env", Words({"=4194305", "--volume=40", "-mute", "-fps"})},
             {"preview", Words({"/p", "12345"})},
             {"config", Words({"/c:987", "--balance", "50", "--", "-x"})},
             {"full", Words({"/S"})},
             {"help_after_window", Words({"--window-id", "0x2", "-h"})}};
  } else if (target == "settings_file") {
    const char text[] =
        "[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\n"
        "Caustic Lighting=dword:5\nDorodur Speed=dword:0x3\nURL1=sz:http://example.org/\n"
        "Dorodur Sound=dword:41\nSound Balance=dword:51\nMute=hex:01,00,00,00\n"
        "Screen Settings=hex(3):00,01\n";
    // The - 1 leaves out the NUL that ends the literal, which is not part of the file's text.
    seeds = {{"settings", fixtures::Bytes(text, text + sizeof text - 1)}, {"empty", {}}};
  } else if (target == "registry_values") {
    // Records: name index, type (4 bytes), length, bytes.
    seeds = {{"dwords", {0, 4, 0, 0, 0, 4, 5, 0, 0, 0, 1, 4, 0, 0, 0, 4, 3, 0, 0, 0,
                         3, 4, 0, 0, 0, 4, 41, 0, 0, 0, 4, 4, 0, 0, 0, 4, 51, 0, 0, 0}},
             {"text", {2, 1, 0, 0, 0, 4, 'a', 'b', 'c', 0, 5, 3, 0, 0, 0, 2, 1, 0}}};
  } else if (target == "wav_header") {
    fixtures::Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                           16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0,
                           16, 0, 'd', 'a', 't', 'a', 16, 0, 0, 0};
    wav.resize(wav.size() + 16, 0x40);
    // The size field leaves out the 8 bytes up to its own end, so it is set once the samples are
    // added: 44 + 16 - 8 = 52.
    fixtures::PutLe32(wav, 4, uint32_t(wav.size() - 8));
    seeds = {{"pcm", wav}};
  } else if (target == "shared_scene") {
    // Both member ids are odd, and the target treats only even ids as alive, so joining this scene
    // has to drop them both.
    const char text[] =
        "marevia-shared-scene 1\nboot 0f1e2d3c-aaaa-bbbb-cccc-000000000001\norigin 986693115789\n"
        "seed 1797856151\nsway 4342f3c6\nmembers 23068673 25165825\n";
    seeds = {{"two", fixtures::Bytes(text, text + sizeof text - 1)}, {"empty", {}}};
  } else if (target == "snapshot_options") {
    // "all" sits on the edges of accepted ranges: the largest 32-bit seed, brightness at its top
    // of 9 and speed at its bottom of 1.
    seeds = {{"minimal", Words({"--time", "10", "--size", "800x600", "--out", "a.png"})},
             {"all", Words({"--time", "86400", "--size", "8192x8192", "--seed", "4294967295",
                            "--view", "left", "--brightness", "9", "--speed", "1", "--out",
                            "b.png"})}};
  } else {
    std::fprintf(stderr, "unknown target %s\n", target.c_str());
    return 2;
  }
  // Stops at the first file that cannot be written; those written before it stay. An empty seed is
  // no failure, as zero bytes written equals its size.
  for (const auto& [name, bytes] : seeds)
    if (!Write(dir, name, bytes)) {
      std::fprintf(stderr, "cannot write %s/%s\n", dir.c_str(), name.c_str());
      return 1;
    }
  return 0;
}
