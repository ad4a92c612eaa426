// Where the Linux log goes and what it does not follow.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "diag/html_log.h"
#include "diag/log_file.h"
#include "tests/settings/linux/temp_dir.h"

namespace {

using settings_test::TempDir;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void Set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? old : "", old != nullptr});
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->had)
        setenv(it->name, it->value.c_str(), 1);
      else
        unsetenv(it->name);
    }
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

TEST(LinuxLog, DefaultInTheStateFolderOrAsSet) {
  TempDir dir;
  ScopedEnv env;
  env.Set("XDG_STATE_HOME", dir / "state");
  env.Set("XDG_CONFIG_HOME", dir / "config");
  EXPECT_EQ(diag::DefaultLogPath(), dir / "state/marevia_log.html");

  struct Case {
    const char* setting;
    std::string want;
  };
  const Case cases[] = {{"/var/tmp/elsewhere.html", "/var/tmp/elsewhere.html"},
                        {"sub/mine.html", dir / "state/sub/mine.html"}};
  for (const Case& c : cases) {
    mkdir((dir / "config").c_str(), 0700);
    mkdir((dir / "config/marevia").c_str(), 0700);
    std::ofstream(dir / "config/marevia/settings.ini")
        << "[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\nLog File=sz:" << c.setting
        << "\n";
    EXPECT_EQ(diag::DefaultLogPath(), c.want) << c.setting;
  }
}

TEST(LinuxLog, MakesTheFolderAndWritesThePage) {
  TempDir dir;
  std::string file = dir / "state/deeper/marevia_log.html";
  { diag::Singleton_FileHTML log(file.c_str()); }
  EXPECT_EQ(ReadAll(file).size(), 128u);
}

// A link, a FIFO or a folder planted at the path is neither followed nor
// opened: the victim stays as it was, the program does not hang, the stream
// is failed and the program runs on.
TEST(LinuxLog, PlantedFilesAreNotFollowed) {
  TempDir dir;
  std::string victim = dir / "victim.txt";
  std::ofstream(victim) << "precious";
  std::string link = dir / "link.html";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  std::string dangling = dir / "dangling.html";
  ASSERT_EQ(symlink((dir / "created-through-link").c_str(), dangling.c_str()), 0);
  std::string fifo = dir / "fifo.html";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  for (const std::string& path : {link, dangling, fifo}) {
    diag::Singleton_FileHTML log(path.c_str());
    EXPECT_TRUE(log.fail()) << path;
  }
  EXPECT_EQ(ReadAll(victim), "precious");
  EXPECT_NE(access((dir / "created-through-link").c_str(), F_OK), 0);
}

}  // namespace
