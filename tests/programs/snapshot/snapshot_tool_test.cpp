// marevia-snapshot on Linux, started as a user starts it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/programs/snapshot/run_program.h"

namespace {

namespace fs = std::filesystem;

using testprog::Result;

// Runs the tool with args; `setup` runs in the child before exec.
Result RunTool(const std::vector<std::string>& args, void (*setup)() = nullptr) {
  return testprog::Run(SNAPSHOT_BINARY, args, {}, setup);
}

class SnapshotTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("marevia_snapshot_tool_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

// A SIGTERM that is already waiting when the tool starts (blocked here and
// kept across exec) reaches it as soon as it unblocks the signal: however
// quickly the run would end, the stop is then certain to be seen.
template <int Signal>
void PendingSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, Signal);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  raise(Signal);
}

TEST_F(SnapshotTool, StopsOnSigtermAndSigintWithoutAFile) {
  struct Case {
    void (*setup)();
    int status;
  };
  for (const Case& c : {Case{PendingSignal<SIGTERM>, 128 + SIGTERM},
                      Case{PendingSignal<SIGINT>, 128 + SIGINT}}) {
    const Result r = RunTool({"--time", "86400", "--size", "64x48", "--out", Path("t.png")}, c.setup);
    ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), c.status) << r.err;
    EXPECT_NE(r.err.find("marevia-snapshot: interrupted; nothing was written"), std::string::npos)
        << r.err;
    EXPECT_TRUE(Entries().empty()) << "no picture and no partial file";
  }
}

TEST_F(SnapshotTool, ALongRunReportsOnStandardErrorAndFinishes) {
  const Result r = RunTool({"--time", "86400", "--size", "64x48", "--out", Path("day.png")});
  ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.err;
  EXPECT_NE(r.err.find("marevia-snapshot: simulating 86400 s of the scene"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("marevia-snapshot: simulated 86400 s, drawing"), std::string::npos) << r.err;
  EXPECT_EQ(Entries(), std::vector<std::string>{"day.png"});

  // A short one says nothing.
  const Result quiet = RunTool({"--time", "1", "--size", "8x8", "--out", Path("day.png")});
  EXPECT_EQ(WEXITSTATUS(quiet.status), 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

// The disk fills while the picture is written (a file size limit makes the
// writes fail as a full disk does): the picture that was there survives.
void SmallFileLimit() {
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = 2048;
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(SnapshotTool, AFullDiskKeepsTheExistingPicture) {
  const std::string out = Path("keep.png");
  std::ofstream(out) << "the picture of yesterday";
  const Result r = RunTool({"--time", "2", "--size", "320x240", "--out", out}, SmallFileLimit);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
  EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.err;
  EXPECT_NE(r.err.find("the existing file is unchanged"), std::string::npos) << r.err;
  EXPECT_EQ(ReadText(out), "the picture of yesterday");
  EXPECT_EQ(Entries(), std::vector<std::string>{"keep.png"});

  // Nor is a directory or a device ever replaced or removed.
  fs::create_directory(Path("folder"));
  const Result dirResult = RunTool({"--time", "0", "--size", "8x8", "--out", Path("folder")});
  EXPECT_EQ(WEXITSTATUS(dirResult.status), 1) << dirResult.err;
  EXPECT_NE(dirResult.err.find("not a regular file"), std::string::npos) << dirResult.err;
  EXPECT_TRUE(fs::is_directory(Path("folder")));
}

void NoDisplay() {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "x11", 1);
}

TEST_F(SnapshotTool, NoDisplayIsAClearRefusal) {
  const Result r = RunTool({"--time", "1", "--size", "8x8", "--out", Path("x.png")}, NoDisplay);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.err;
  EXPECT_EQ(WEXITSTATUS(r.status), 1) << r.err;
  EXPECT_NE(r.err.find("marevia-snapshot: no display"), std::string::npos) << r.err;
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
