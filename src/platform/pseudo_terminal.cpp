/*
 * Starts a program on a new pseudo terminal and later ends its whole session. start() prepares the
 * terminal, the strings and a report pipe, forks, and learns from the pipe whether the exec
 * worked. After that try_wait() reaps the leader and stores its status, while end_session()
 * signals everything in the session and uses try_wait() to watch it go. status_ tells whether the
 * leader was reaped and ended_ whether the session was dealt with; the two are separate because
 * jobs can outlive the leader.
 */
#include "platform/pseudo_terminal.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/fork_child_signals.h"
#include "platform/session_processes.h"

namespace vellumark::platform {
namespace {

std::string failure(std::string_view step, int error) {
  return std::string(step) + ": " + std::strerror(error);
}

// An invalid descriptor is a normal result: the child runs all the same, and its end is then found
// through try_wait().
UniqueFd pidfd_of(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return UniqueFd(static_cast<int>(fd));
#endif
  return UniqueFd();
}

winsize window_size(TerminalSize size) {
  winsize value{};
  value.ws_row = size.rows;
  value.ws_col = size.cols;
  return value;
}

// Runs in the child of a fork of a threaded process: async-signal-safe calls only.
[[noreturn]] void exec_on_terminal(int terminal, int report, const char* program, char** argv,
                                   char** envp, const char* folder) {
  reset_signals_in_fork_child();
  int error = 0;
  // The order matters: only a session leader without a controlling terminal can take one, and
  // setsid() makes the child just that.
  if (::setsid() < 0 || ::ioctl(terminal, TIOCSCTTY, 0) < 0) {
    error = errno;
  } else {
    for (int stream = 0; stream <= 2 && error == 0; ++stream) {
      if (::dup2(terminal, stream) < 0) error = errno;
    }
  }
  // Only 0-2 reach the program; the report pipe closes on the exec.
  if (error == 0) ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  if (error == 0 && folder != nullptr && ::chdir(folder) != 0) error = errno;
  if (error == 0) {
    ::execve(program, argv, envp);
    // execve returns only when it failed.
    error = errno;
  }
  // An int is far below PIPE_BUF, so the parent reads it whole or not at all. _exit skips the exit
  // handlers and stdio buffers copied from the parent.
  [[maybe_unused]] ssize_t written = ::write(report, &error, sizeof(error));
  ::_exit(127);
}

}  // namespace

std::expected<PseudoTerminalChild, std::string> PseudoTerminalChild::start(
    const ChildCommand& command, TerminalSize size) {
  // Asked for before the fork, so a refusal leaves no child to clean up.
  auto group = admit_child_group();
  if (!group) return std::unexpected(failure("no room for the process", group.error()));

  // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process.
  UniqueFd controlling(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!controlling.valid()) return std::unexpected(failure("posix_openpt", errno));
  if (::grantpt(controlling.get()) != 0 || ::unlockpt(controlling.get()) != 0) {
    return std::unexpected(failure("unlockpt", errno));
  }
  char name[128];
  // ptsname_r returns the error number itself, so rc is reported here.
  if (int rc = ::ptsname_r(controlling.get(), name, sizeof(name))) {
    return std::unexpected(failure("ptsname", rc));
  }
  // Set before the fork, so the program finds the right size at its first query.
  winsize initial = window_size(size);
  if (::ioctl(controlling.get(), TIOCSWINSZ, &initial) != 0) {
    return std::unexpected(failure("set terminal size", errno));
  }
  UniqueFd terminal(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (!terminal.valid()) return std::unexpected(failure("open terminal", errno));
  // The terminal side's input is UTF-8, so erasing a character takes all its bytes.
  termios modes{};
  if (::tcgetattr(terminal.get(), &modes) == 0) {
    modes.c_iflag |= IUTF8;
    ::tcsetattr(terminal.get(), TCSANOW, &modes);
  }
  // Both ends are close-on-exec: a successful exec closes the child's end and the parent reads end
  // of file, while a failed step sends its errno first.
  int report_fds[2];
  if (::pipe2(report_fds, O_CLOEXEC) != 0) return std::unexpected(failure("pipe", errno));
  UniqueFd report_read(report_fds[0]);
  UniqueFd report_write(report_fds[1]);

  // Everything the child needs is made before the fork: it may not allocate.
  std::string program = command.program().native();
  std::vector<std::string> arguments = command.arguments();
  std::vector<std::string> environment = command.environment_block();
  // execve takes C strings, so an argument "a\0b" would reach the program as "a"; such input is
  // refused instead.
  auto holds_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (std::ranges::any_of(arguments, holds_nul) || std::ranges::any_of(environment, holds_nul)) {
    return std::unexpected(failure("arguments", EINVAL));
  }
  // These pointers refer into the strings above, so program, arguments and environment must not
  // change from here to the fork.
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string folder = command.working_dir() ? command.working_dir()->native() : std::string();

  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(failure("fork", errno));
  if (pid == 0) {
    exec_on_terminal(terminal.get(), report_write.get(), program.c_str(), argv.data(), envp.data(),
                     folder.empty() ? nullptr : folder.c_str());
  }
  // The child calls setsid(), so its pid is also the session's id, which end_session() relies on.
  group->started_session(pid);
  // With our copy of the write end open, the read below would never see end of file. An open copy
  // of the terminal side would likewise hide the hang-up from the controlling end.
  report_write.reset();
  terminal.reset();
  int child_error = 0;
  ssize_t got;
  while ((got = ::read(report_read.get(), &child_error, sizeof(child_error))) < 0 &&
         errno == EINTR) {
  }
  // A full int means the child gave up before the program ran; it is reaped here so that no zombie
  // stays behind.
  if (got == static_cast<ssize_t>(sizeof(child_error))) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(failure("exec " + program, child_error));
  }
  int flags = ::fcntl(controlling.get(), F_GETFL);
  if (flags >= 0) ::fcntl(controlling.get(), F_SETFL, flags | O_NONBLOCK);
  // The child has not been reaped yet, so its pid cannot have passed to another process when the
  // pidfd is opened.
  return PseudoTerminalChild(pid, std::move(controlling), pidfd_of(pid), std::move(*group));
}

// The source is left with pid -1 and ended_ true, so its destructor does nothing. The optional is
// exchanged because moving from it would leave it engaged.
PseudoTerminalChild::PseudoTerminalChild(PseudoTerminalChild&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      controlling_(std::move(other.controlling_)),
      exit_fd_(std::move(other.exit_fd_)),
      status_(std::exchange(other.status_, std::nullopt)),
      ended_(std::exchange(other.ended_, true)),
      group_(std::move(other.group_)) {}

// Also runs the ending when the leader was already reaped, for the jobs it left. It can block for
// the grace period.
PseudoTerminalChild::~PseudoTerminalChild() {
  if (pid_ > 0 && !ended_) end_session(kProcessTreeKillGrace);
}

std::expected<void, std::string> PseudoTerminalChild::resize(TerminalSize size) {
  winsize value = window_size(size);
  // When the size changes, the kernel sends SIGWINCH to the terminal's foreground process group.
  if (::ioctl(controlling_.get(), TIOCSWINSZ, &value) != 0) {
    return std::unexpected(std::strerror(errno));
  }
  return {};
}

std::optional<ExitStatus> PseudoTerminalChild::try_wait() {
  // A child can be reaped only once, so the stored status answers later calls.
  if (status_ || pid_ <= 0) return status_;
  int wait_status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &wait_status, WNOHANG)) < 0 && errno == EINTR) {
  }
  // The session stays in the table: its jobs may outlive the leader.
  if (got == pid_) status_ = exit_status_from_wait(wait_status);
  return status_;
}

void PseudoTerminalChild::end_session(std::chrono::milliseconds grace) {
  if (pid_ <= 0 || ended_) return;
  // Set first, so a second call or the destructor does not signal a session id that may be in use
  // again.
  ended_ = true;
  // A stopped job wakes up to take its hang-up.
  signal_session(pid_, SIGHUP);
  signal_session(pid_, SIGCONT);
  // An interactive shell ignores SIGTERM; a program that ignores the hang-up may not.
  signal_session(pid_, SIGTERM);
  // Signals the leader directly, but only while it is unreaped: until then the pid is still its
  // own.
  if (!status_) ::kill(pid_, SIGHUP);
  auto give_up = std::chrono::steady_clock::now() + grace;
  // Ends early once no process of the session is found and the leader is reaped. A grace of 20 ms
  // allows about five checks; a grace of 0 still allows one.
  for (;;) {
    try_wait();
    if (signal_session(pid_, 0) == 0 && status_) break;
    if (std::chrono::steady_clock::now() >= give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  signal_session(pid_, SIGKILL);
  if (!status_) {
    ::kill(pid_, SIGKILL);
    // This wait can block because SIGKILL cannot be caught or ignored.
    int wait_status = 0;
    while (::waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
    }
    status_ = exit_status_from_wait(wait_status);
  }
  group_.release();
}

}  // namespace vellumark::platform
