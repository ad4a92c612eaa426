// Where the Linux log goes and what it does not follow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Whatever signal ends the program, the page is complete: the head is on
// disk from the start and the tail is written by the signal's handler, and
// the signal still ends the process (the parent sees it). Each case runs in
// a child of its own.
TEST(LinuxLog, ASignalThatEndsTheProgramLeavesACompletePage) {
  TempDir dir;
  const std::string whole = dir / "whole.html";
  { diag::Singleton_FileHTML log(whole.c_str()); }
  const std::string page = ReadAll(whole);
  ASSERT_EQ(page.substr(page.size() - 14), "</BODY></HTML>");

  struct Case {
    const char* name;
    int sig;
    void (*end)(int sig);
  };
  auto sent = [](int sig) { kill(getpid(), sig); };
  auto aborted = [](int) { std::abort(); };
  std::vector<Case> cases = {{"SIGUSR1", SIGUSR1, sent}, {"SIGALRM", SIGALRM, sent},
                             {"SIGHUP", SIGHUP, sent},   {"SIGTERM", SIGTERM, sent},
                             {"SIGPIPE", SIGPIPE, sent}, {"SIGQUIT", SIGQUIT, sent},
                             {"SIGUSR2", SIGUSR2, sent}, {"SIGRTMIN+2", SIGRTMIN + 2, sent},
                             {"abort", SIGABRT, aborted}};
#if !defined(__SANITIZE_ADDRESS__)
  // A real fault (the sanitizer's own handler takes faults in its build).
  cases.push_back({"fault", SIGSEGV, [](int) {
                     volatile int* nowhere = nullptr;
                     *nowhere = 1;
                   }});
#endif
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".html");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      diag::Singleton_FileHTML log(path.c_str());
      c.end(c.sig);
      _exit(0);  // not ended by the signal: the parent says so
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << c.name << " status " << status;
    EXPECT_EQ(ReadAll(path), page) << c.name;
  }
}

// Once the log is closed its handler writes nowhere, even when the file's
// descriptor number now belongs to another file.
TEST(LinuxLog, AClosedLogWritesNoTailIntoAnotherFile) {
  TempDir dir;
  const std::string path = dir / "log.html", other = dir / "other.txt";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    { diag::Singleton_FileHTML log(path.c_str()); }
    const int fd = open(other.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    (void)fd;
    kill(getpid(), SIGUSR1);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGUSR1) << status;
  EXPECT_EQ(ReadAll(other), "");
  EXPECT_EQ(ReadAll(path).size(), 128u);
}

}  // namespace
