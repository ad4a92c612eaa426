// Starts a program as a user would and collects its standard error: the
// child runs `setup` (limits, signal masks) and takes `env` before exec.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testprog {

struct Result {
  int status = -1;  // as waitpid reports it
  std::string err;  // standard error
};

inline Result Run(const char* program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}, void (*setup)() = nullptr) {
  int pipefd[2];
  Result r;
  if (pipe(pipefd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 2);
    close(pipefd[0]);
    close(pipefd[1]);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (setup) setup();
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.err.append(buf, size_t(n));
  close(pipefd[0]);
  waitpid(pid, &r.status, 0);
  return r;
}

}  // namespace testprog
