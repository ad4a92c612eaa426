// The log's page on each build: exactly the head and the tail after a run,
// one page per run, and a path that cannot be written leaves the program
// running with a failed stream.
#include "diag/html_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kPage =
    "<HTML><BODY><style><!--body { background-color: white; color: black; font-family: arial; font-size: "
    "12}--></style></BODY></HTML>";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HtmlLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marevia-log-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(HtmlLogTest, PageIsHeadThenTail) {
  fs::path file = dir_ / "marevia_log.html";
  for (int run = 0; run < 2; ++run) {
    std::ofstream(file) << "<HTML><BODY><style>left from an earlier run";
    {
      diag::Singleton_FileHTML log(file.string().c_str());
      EXPECT_TRUE(log.good());
    }
    EXPECT_EQ(ReadAll(file), kPage);
  }
  EXPECT_EQ(kPage.size(), 128u);
}

TEST_F(HtmlLogTest, UnopenablePathLeavesAFailedStream) {
  std::ofstream(dir_ / "plain") << "a file where a folder should be";
  for (const fs::path& path : {dir_, dir_ / "plain" / "log.html"}) {
    diag::Singleton_FileHTML log(path.string().c_str());
    EXPECT_TRUE(log.fail()) << path;
    log << "nothing happens";
  }
  diag::Singleton_FileHTML none(nullptr);
  EXPECT_TRUE(none.fail());
}

}  // namespace
