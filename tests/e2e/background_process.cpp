/*
 * Starts a program in a process group of its own, with empty input and its output appended to a
 * log, and ends the whole group when the object is destroyed. The constructor builds all strings
 * and pointer arrays before fork, leaving the child just system calls up to execve. running() and
 * the destructor share pid_, which is -1 when there is no child left to wait for.
 */
#include "background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vellumark::e2e {

// Inherited variables named in the changes are dropped first, then those with a value are added. A
// change without a value therefore removes the variable.
std::vector<std::string> environment_with(const Environment& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string item(*entry);
    if (changes.count(item.substr(0, item.find('='))) == 0) entries.push_back(item);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const Environment& environment,
                                     const std::filesystem::path& log, int display_fd) {
  std::vector<std::string> env_storage = environment_with(environment);
  std::vector<char*> env, args;
  // The pointers refer into env_storage, so it must not grow or go away before execve.
  for (std::string& item : env_storage) env.push_back(item.data());
  env.push_back(nullptr);
  std::vector<std::string> arg_storage = argv;
  for (std::string& item : arg_storage) args.push_back(item.data());
  args.push_back(nullptr);
  std::filesystem::create_directories(log.parent_path());
  int log_fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (log_fd < 0) throw std::runtime_error("cannot open log " + log.string());

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    ::dup2(log_fd, 1);
    ::dup2(log_fd, 2);
    if (display_fd >= 0) ::dup2(display_fd, 3);
    ::execve(args[0], args.data(), env.data());
    ::_exit(127);
  }
  ::close(log_fd);
  ::setpgid(pid_, pid_);
}

bool BackgroundProcess::running() {
  if (pid_ < 0) return false;
  int status = 0;
  pid_t done = ::waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    // The child is reaped and its id may be reused, so the destructor must not signal it.
    pid_ = -1;
    return false;
  }
  return true;
}

BackgroundProcess::~BackgroundProcess() {
  if (pid_ < 0) return;
  ::kill(-pid_, SIGTERM);
  // Allows 40 waits of 50 ms, about two seconds, before SIGKILL.
  for (int i = 0; i < 40; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      ::kill(-pid_, SIGKILL);  // whatever the group left behind
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(-pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace vellumark::e2e
