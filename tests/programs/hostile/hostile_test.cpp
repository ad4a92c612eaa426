// The saver where the system gives it little: no sound device, and a home,
// settings and log folder it cannot write (as root too: the folders lie
// under a plain file). It must run its frames and end as usual: silent,
// with its settings in memory, without a log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/snapshot/run_program.h"

namespace {

namespace fs = std::filesystem;

testprog::Result RunSaver(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  return testprog::Run(MAREVIA_BINARY, args, env);
}

TEST(Hostile, NoSoundDeviceAndNoWritableFoldersStillRunTheFrames) {
  const fs::path dir = fs::temp_directory_path() / ("marevia_hostile_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path blocker = dir / "not_a_folder";
  std::ofstream(blocker) << "a file where folders were expected";
  const std::string under = (blocker / "sub").string();

  struct Case {
    const char* name;
    std::vector<std::string> env;
  };
  const std::vector<Case> cases = {
      {"no sound device", {"SDL_AUDIODRIVER=no-such-driver"}},
      {"no writable home", {"HOME=" + under, "XDG_CONFIG_HOME=" + under, "XDG_STATE_HOME=" + under,
                            "XDG_DATA_HOME=" + under, "XDG_CACHE_HOME=" + under}},
      {"both", {"SDL_AUDIODRIVER=no-such-driver", "HOME=" + under, "XDG_CONFIG_HOME=" + under,
                "XDG_STATE_HOME=" + under}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> env = c.env;
    env.push_back("MAREVIA_TEST_FRAMES=20");
    const testprog::Result r = RunSaver({"/t"}, env);
    ASSERT_TRUE(WIFEXITED(r.status)) << c.name << ": ended by signal " << WTERMSIG(r.status) << "\n"
                                     << r.err;
    EXPECT_EQ(WEXITSTATUS(r.status), 0) << c.name << "\n" << r.err;
  }
  EXPECT_TRUE(fs::is_regular_file(blocker)) << "nothing replaced the file in the way";
  fs::remove_all(dir);
}

}  // namespace
