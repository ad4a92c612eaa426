// assetgen --out DIR (every asset by id, and the icon) | --sheet FILE.png
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "assetgen.h"

namespace {

// True only when every byte was written and the close succeeded; a failed run may leave a partial
// file.
bool WriteFile(const std::string& path, const assetgen::Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  // fclose stands first so the file is closed even after a short write. Its result counts because
  // buffered bytes may be written out only then.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: assetgen --out DIR | --sheet FILE.png\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string mode = argv[1], target = argv[2];
  if (mode == "--out") {
    std::error_code ec;
    // The error code keeps this call from throwing; a folder that cannot be made shows up as a
    // failed write below.
    std::filesystem::create_directories(target, ec);
    for (const auto& [id, bytes] : assetgen::GenerateAllAssets()) {
      // Asset 7 goes to DIR/7.bin.
      std::string path = target + "/" + std::to_string(id) + ".bin";
      // A row of the table the generator does not make stops the build here.
      if (bytes.empty()) {
        std::fprintf(stderr, "assetgen: nothing makes asset %d of the table\n", id);
        return 1;
      }
      if (!WriteFile(path, bytes)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
        return 1;
      }
    }
    const std::string icon = target + "/marevia.ico";
    const assetgen::Bytes ico = assetgen::MakeIconFile();
    // The empty test comes first, so an icon that was not made leaves no file behind.
    if (ico.empty() || !WriteFile(icon, ico)) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", icon.c_str());
      return 1;
    }
    return 0;
  }
  if (mode == "--sheet") {
    assetgen::Bytes png = assetgen::MakeContactSheet();
    if (png.empty() || !WriteFile(target, png)) {
      std::fprintf(stderr, "assetgen: cannot write %s\n", target.c_str());
      return 1;
    }
    return 0;
  }
  return Usage();
}
