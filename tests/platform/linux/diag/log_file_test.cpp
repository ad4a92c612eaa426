// Where the Linux log goes and what it does not follow.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diag/html_log.h"
#include "diag/log_file.h"
#include "platform/linux/diag/log_path.h"
#include "tests/platform/linux/settings/temp_dir.h"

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
  EXPECT_EQ(linuxos::DefaultLogPath(), dir / "state/marevia_log.html");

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
    EXPECT_EQ(linuxos::DefaultLogPath(), c.want) << c.setting;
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

// A log that cannot be written, or may not be replaced, says so in one line
// on stderr and leaves what is there as it was: things that are no file
// (a FIFO, a folder, a socket, a link to /dev/zero, a folder that is a
// FIFO), the settings file and the names of its damaged copies (made or not),
// and a file that holds anything but an earlier log.
TEST(LinuxLog, ALogThatCannotBeWrittenOrReplacedSaysSoOnce) {
  TempDir dir;
  ScopedEnv env;
  env.Set("XDG_CONFIG_HOME", dir / "config");
  mkdir((dir / "config").c_str(), 0700);
  mkdir((dir / "config/marevia").c_str(), 0700);
  const std::string settings = dir / "config/marevia/settings.ini";
  const std::string stored = "[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\nMute=dword:1\n";
  std::ofstream(settings) << stored;
  std::ofstream(settings + ".damaged") << "kept";
  std::ofstream(dir / "notes.txt") << "my notes";
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir / "fifo-folder").c_str(), 0600), 0);
  mkdir((dir / "folder").c_str(), 0700);
  ASSERT_EQ(symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(link(settings.c_str(), (dir / "hard-link").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir / "socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  struct Case {
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {dir / "fifo", "it is a FIFO"},
      {dir / "folder", "it is a folder"},
      {socketPath, "it is a socket"},
      {dir / "zero", "it is a symbolic link"},
      {dir / "fifo-folder/log.html", "its folder cannot be made (Not a directory)"},
      {settings, "it is the settings file"},
      {settings + ".damaged", "it is the settings file"},
      {settings + ".damaged.7", "it is the settings file"},
      {dir / "config/../config/marevia/settings.ini", "it is the settings file"},
      {dir / "hard-link", "it is the settings file"},
      {dir / "notes.txt", "it holds something else than an earlier log"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    {
      diag::Singleton_FileHTML log(c.path.c_str());
      EXPECT_TRUE(log.fail()) << c.path;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("marevia: the log " + c.path + ": " + c.says), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  close(sock);
  EXPECT_EQ(ReadAll(settings), stored);
  EXPECT_EQ(ReadAll(settings + ".damaged"), "kept");
  EXPECT_NE(access((settings + ".damaged.7").c_str(), F_OK), 0);
  EXPECT_EQ(ReadAll(dir / "notes.txt"), "my notes");
}

// What the log replaces: nothing, an empty file, an earlier log (whole or
// cut short); each becomes one page and nothing goes to stderr.
TEST(LinuxLog, ReplacesOnlyAnEmptyFileOrAnEarlierLog) {
  TempDir dir;
  const char* before[] = {nullptr, "", "<HTML><BO",
                          "<HTML><BODY><style><!--body { x }--></style></BODY></HTML><HTML><BODY>"};
  for (const char* text : before) {
    const std::string path = dir / "log.html";
    std::remove(path.c_str());
    if (text) std::ofstream(path) << text;
    testing::internal::CaptureStderr();
    { diag::Singleton_FileHTML log(path.c_str()); }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << (text ? text : "(none)");
    EXPECT_EQ(ReadAll(path).size(), 128u) << (text ? text : "(none)");
  }
}

// The page is whole from its first write: a write that fails at the end (a
// disk full by then; here a file-size limit, ulimit -f, set meanwhile) still
// leaves the tail, and the limit ends no program.
TEST(LinuxLog, AWriteThatFailsAtTheEndLeavesTheWholePage) {
  TempDir dir;
  const std::string path = dir / "log.html";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      diag::Singleton_FileHTML log(path.c_str());
      const rlimit small{64, 64};
      setrlimit(RLIMIT_FSIZE, &small);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string page = ReadAll(path);
  EXPECT_EQ(page.size(), 128u);
  EXPECT_EQ(page.substr(page.size() - 14), "</BODY></HTML>");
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
