// The shared PNG writer: what it writes reads back, and a failed write
// leaves whatever was at the target as it was, with nothing left beside it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "platform/common/png_writer.h"

namespace {

namespace fs = std::filesystem;

class PngWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marevia_png_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const char* name) const { return (dir_ / name).string(); }
  static void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Names in the folder, to see that no temporary file stays behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// Noise, so that the compressed file is about as large as the pixels.
png::RowSource Noise(uint32_t width, uint32_t* rowsRead = nullptr) {
  return [width, rowsRead](uint32_t y, uint8_t* rgb) {
    uint32_t s = 0x9E3779B9u * (y + 1);
    for (uint32_t i = 0; i < width * 3; ++i) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      rgb[i] = uint8_t(s);
    }
    if (rowsRead) ++*rowsRead;
    return true;
  };
}

TEST_F(PngWriter, WritesRowsThatReadBackAndReplacesAnOldPicture) {
  const std::string path = Path("a.png");
  WriteText(path, "an older picture");
  std::vector<uint8_t> rgba(5 * 3 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 11);
  std::string error;
  ASSERT_TRUE(png::WritePngFromRgba(path, 5, 3, rgba, &error)) << error;
  uint32_t w = 0, h = 0;
  std::vector<uint8_t> back;
  ASSERT_TRUE(png::ReadPngRgba(path, &w, &h, &back, &error)) << error;
  ASSERT_EQ(w, 5u);
  ASSERT_EQ(h, 3u);
  for (size_t p = 0; p < 15; ++p) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(back[p * 4 + c], rgba[p * 4 + c]) << p;
    EXPECT_EQ(back[p * 4 + 3], 255);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.png"});
}

TEST_F(PngWriter, AFailedWriteKeepsWhatWasThere) {
  const std::string keep = Path("keep.png");
  WriteText(keep, "precious");
  std::string error;

  // The rows stop coming (an interruption, a read failure).
  uint32_t calls = 0;
  png::RowSource stopHalfway = [&calls](uint32_t y, uint8_t* rgb) {
    std::fill(rgb, rgb + 64 * 3, uint8_t(y));
    return ++calls < 32;
  };
  EXPECT_FALSE(png::WritePng(keep, 64, 64, stopHalfway, &error));
  EXPECT_NE(error.find("nothing was written"), std::string::npos) << error;
  EXPECT_EQ(ReadText(keep), "precious");

  // A directory is not a picture to replace, full or empty.
  fs::create_directory(Path("folder"));
  WriteText(Path("folder") + "/inside", "x");
  EXPECT_FALSE(png::WritePng(Path("folder"), 8, 8, Noise(8), &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_EQ(ReadText(Path("folder") + "/inside"), "x");

  // Nowhere to put the new file.
  EXPECT_FALSE(png::WritePng(Path("missing/out.png"), 8, 8, Noise(8), &error));
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;

  EXPECT_EQ(Entries(), (std::vector<std::string>{"folder", "keep.png"}));
}

#ifndef _WIN32
// The disk fills up (here: the file size limit of this process, which makes
// write() fail as a full disk does). The old picture must survive it.
TEST_F(PngWriter, AFullDiskKeepsTheOldPicture) {
  const std::string keep = Path("keep.png");
  WriteText(keep, "precious");
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = png::WritePng(keep, 256, 256, Noise(256), &error);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("existing file is unchanged"), std::string::npos) << error;
  EXPECT_EQ(ReadText(keep), "precious");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});
}

TEST_F(PngWriter, ALinkKeepsPointingAtTheNewPicture) {
  const std::string real = Path("real.png"), link = Path("link.png");
  WriteText(real, "old");
  fs::create_symlink(real, link);
  std::string error;
  ASSERT_TRUE(png::WritePng(link, 4, 4, Noise(4), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_NE(ReadText(real), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"link.png", "real.png"}));
}
#endif

}  // namespace
