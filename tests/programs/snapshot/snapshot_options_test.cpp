// marevia-snapshot as a user meets it with a bad command line: a message
// naming the problem and exit code 2, before any display is touched.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

// Runs the tool with the arguments (shell words) and returns its output.
std::string RunTool(const std::string& args, int* status) {
  // The binary's path is quoted to stay one shell word, while args is left bare so that the shell
  // splits it into options. 2>&1 puts standard error into the one stream that popen reads.
  const std::string command = std::string("'") + SNAPSHOT_BINARY + "' " + args + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  std::string out;
  // status keeps the caller's value when no shell could be started.
  if (!p) return out;
  char buf[256];
  // Reading goes on until the end of the stream before pclose collects the wait status, so a long
  // message cannot leave the tool blocked on a full pipe.
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

TEST(SnapshotOptions, BadCommandLinesEndWithAMessage) {
  struct Case {
    const char* args;
    const char* message;
  };
  const Case cases[] = {
      {"", "--time, --size and --out are required"},
      {"--time", "missing value after --time"},
      {"--time 1 --size 8x8 --out", "missing value after --out"},
      {"--help", "unknown option --help"},
      {"--time 1 --size 8x8 --out a.png --fast 1", "unknown option --fast"},
      {"--time -1 --size 8x8 --out a.png", "--time wants"},
      {"--time nan --size 8x8 --out a.png", "--time wants"},
      {"--time inf --size 8x8 --out a.png", "--time wants"},
      {"--time 1e999 --size 8x8 --out a.png", "--time wants"},
      {"--time 1s --size 8x8 --out a.png", "--time wants"},
      {"--time 1 --size 100000x100000 --out a.png", "--size wants"},
      {"--time 1 --size 0x8 --out a.png", "--size wants"},
      {"--time 1 --size 8x --out a.png", "--size wants"},
      {"--time 1 --size -4294967295x8 --out a.png", "--size wants"},  // %u wrapped it to 1
      {"--time 1 --size 8x8x8 --out a.png", "--size wants"},
      {"--time 1 --size 8x8 --out a.png --seed -1", "--seed wants"},
      {"--time 1 --size 8x8 --out a.png --seed 99999999999999999999", "--seed wants"},
      {"--time 1 --size 8x8 --out a.png --view up", "--view wants"},
      {"--time 1 --size 8x8 --out a.png --brightness 10", "--brightness wants"},
      {"--time 1 --size 8x8 --out a.png --speed 0", "--speed wants"},
  };
  for (const Case& c : cases) {
    // With -1 left in place WIFEXITED is false, so a run that never started fails the assertion
    // below.
    int status = -1;
    const std::string out = RunTool(c.args, &status);
    // WEXITSTATUS means something only after a normal exit, hence the ASSERT, which ends the whole
    // test; the EXPECTs let the later rows run.
    ASSERT_TRUE(WIFEXITED(status)) << c.args << "\n" << out;
    EXPECT_EQ(WEXITSTATUS(status), 2) << c.args << "\n" << out;
    // A search, not an equality: the rows hold only how a message begins.
    EXPECT_NE(out.find(std::string("marevia-snapshot: ") + c.message), std::string::npos)
        << c.args << "\n" << out;
  }
}

}  // namespace
