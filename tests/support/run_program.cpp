#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/build_paths.h"

extern char** environ;

namespace vellumark::testing {

std::string built_program(const std::string& relative_path) {
  return (build_folder() / relative_path).string();
}

namespace {

// The argument and environment arrays of execve, with the strings they point into.
struct ExecArrays {
  ExecArrays(const std::vector<std::string>& argv, const ProgramOptions& options)
      : arg_storage(argv) {
    for (char** entry = environ; *entry != nullptr; ++entry) {
      std::string item(*entry);
      std::string name = item.substr(0, item.find('='));
      if (options.environment.count(name) == 0) env_storage.push_back(item);
    }
    for (const auto& [name, value] : options.environment) {
      if (value) env_storage.push_back(name + "=" + *value);
    }
    for (std::string& item : env_storage) env.push_back(item.data());
    env.push_back(nullptr);
    for (std::string& item : arg_storage) args.push_back(item.data());
    args.push_back(nullptr);
  }
  std::vector<std::string> env_storage;
  std::vector<std::string> arg_storage;
  std::vector<char*> env;
  std::vector<char*> args;
};

// Started with posix_spawn rather than fork: a fork copies the whole address space's page
// tables, which under the sanitizers' shadow memory costs tens of milliseconds a run, and the
// tests start thousands of git runs.
class SpawnActions {
 public:
  SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;

  // Input from the null device, output and error to the given descriptors.
  void connect(int out, int err) {
    ::posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions_, out, 1);
    if (err >= 0) {
      ::posix_spawn_file_actions_adddup2(&actions_, err, 2);
    } else {
      ::posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    }
  }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The child's id; a program that cannot be started at all is reported as one that ended at once
// with status 127, as a shell reports it.
pid_t spawn(ExecArrays& arrays, const SpawnActions& actions) {
  pid_t child = -1;
  if (::posix_spawn(&child, arrays.args[0], actions.get(), nullptr, arrays.args.data(),
                    arrays.env.data()) != 0) {
    child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) ::_exit(127);
  }
  return child;
}

}  // namespace

StartedProgram::StartedProgram(const std::vector<std::string>& argv,
                               const ProgramOptions& options) {
  ExecArrays arrays(argv, options);
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  SpawnActions actions;
  actions.connect(out_pipe[1], -1);
  pid_ = spawn(arrays, actions);
  close(out_pipe[1]);
  out_ = out_pipe[0];
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    wait();
  }
  close(out_);
}

std::string StartedProgram::read_line() {
  std::string line;
  char byte;
  while (read(out_, &byte, 1) == 1 && byte != '\n') line += byte;
  return line;
}

int StartedProgram::wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return status;
}

ProgramResult run_program(const std::vector<std::string>& argv, const ProgramOptions& options) {
  ExecArrays arrays(argv, options);

  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  SpawnActions actions;
  actions.connect(out_pipe[1], err_pipe[1]);
  pid_t child = spawn(arrays, actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  ProgramResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace vellumark::testing
