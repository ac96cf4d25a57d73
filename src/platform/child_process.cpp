/*
 * Starts commands with posix_spawn and follows each child to its end. start_process turns a
 * command into file actions, attributes and argument arrays for both ways of starting:
 * Child::spawn first takes a place in the child-group table, while start_detached leaves the child
 * out of it. From then on status_ steers a Child: while it is empty the child is unreaped, so its
 * id still names it and may be signalled; once it is set, the methods return it or do nothing.
 * Setting status_ and giving up the table place go together.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor_wait.h"

namespace vellumark::platform {
namespace {

// Our pipe ends never take the numbers 0-2, so the child's dup2 onto them always clears
// close-on-exec, even in a process that closed its own standard streams.
std::expected<UniqueFd, int> above_standard_streams(int fd) {
  // Owned from the start, so a low descriptor is closed on return, once its duplicate exists. In a
  // process without stdin and stdout, pipe2 may hand out 0 and 1; each is then replaced by a
  // number of 3 or more.
  UniqueFd owned(fd);
  if (fd > 2) return owned;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) return std::unexpected(errno);
  return UniqueFd(moved);
}

struct PipePair {
  UniqueFd read_end;
  UniqueFd write_end;
};

std::expected<PipePair, int> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(errno);
  // Both raw ends get an owner before the first step that can fail, so an error on one end closes
  // the other too.
  UniqueFd read_raw(fds[0]);
  UniqueFd write_raw(fds[1]);
  auto read_end = above_standard_streams(read_raw.release());
  if (!read_end) return std::unexpected(read_end.error());
  auto write_end = above_standard_streams(write_raw.release());
  if (!write_end) return std::unexpected(write_end.error());
  return PipePair{std::move(*read_end), std::move(*write_end)};
}

// Must be called before the child is reaped, as its id could name another process afterwards. An
// invalid result is no failure: waiting code falls back to looking at short intervals.
UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) return UniqueFd(static_cast<int>(fd));
#endif
  (void)pid;
  return UniqueFd();
}

// posix_spawn's attribute and file-action objects, destroyed on every exit.
class SpawnSetup {
 public:
  SpawnSetup() {
    attr_ok_ = ::posix_spawnattr_init(&attr_) == 0;
    actions_ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
  }
  // Destroys only what was initialised; either init call may have failed on its own.
  ~SpawnSetup() {
    if (attr_ok_) ::posix_spawnattr_destroy(&attr_);
    if (actions_ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  bool ok() const { return attr_ok_ && actions_ok_; }
  posix_spawnattr_t* attr() { return &attr_; }
  posix_spawn_file_actions_t* actions() { return &actions_; }

 private:
  posix_spawnattr_t attr_;
  posix_spawn_file_actions_t actions_;
  bool attr_ok_ = false;
  bool actions_ok_ = false;
};

// The new session makes the child leader of a group whose id equals its pid, which is what lets
// signal_tree use kill(-pid). An ignored SIGPIPE and a blocked signal mask would both survive
// exec, so they are reset here.
int configure_attributes(posix_spawnattr_t* attr) {
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigset_t empty;
  sigemptyset(&empty);
  if (int rc = ::posix_spawnattr_setsigdefault(attr, &defaults)) return rc;
  if (int rc = ::posix_spawnattr_setsigmask(attr, &empty)) return rc;
  // The values set above take effect only with their flags.
  short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  return ::posix_spawnattr_setflags(attr, flags);
}

}  // namespace

// A child killed by SIGKILL (9) gives code 137 and signal 9; one that exits with 3 gives code 3
// and signal 0.
ExitStatus exit_status_from_wait(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    int signal_number = WTERMSIG(wait_status);
    return ExitStatus{128 + signal_number, signal_number};
  }
  if (WIFEXITED(wait_status)) return ExitStatus{WEXITSTATUS(wait_status), 0};
  // Neither exited nor killed: the nonzero code keeps this from counting as success.
  return ExitStatus{128, 0};
}

namespace {

// Our ends of the pipes of a started process.
struct StartedProcess {
  pid_t pid = -1;
  // Both ends of each pipe are held here. The child's ends close when this object goes, and they
  // must: a write end left open in this process would keep the output pipes from ever reporting
  // end of file.
  std::optional<PipePair> in_pipe, out_pipe, err_pipe;
};

// File actions run in the child in the order they are added: first the dup2 calls onto 0-2, then
// the closing of everything from 3 up, which would otherwise take the pipe ends away before they
// were copied.
std::expected<StartedProcess, int> start_process(const ChildCommand& command) {
  SpawnSetup setup;
  if (!setup.ok()) return std::unexpected(ENOMEM);
  if (int rc = configure_attributes(setup.attr())) return std::unexpected(rc);

  int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return std::unexpected(errno);
  auto null_device = above_standard_streams(null_fd);
  if (!null_device) return std::unexpected(null_device.error());

  std::optional<PipePair> in_pipe, out_pipe, err_pipe;
  // Adds the action for one standard stream and returns 0 or an error number. The pipe is stored
  // in the caller's optional so that its descriptors stay open until posix_spawn has run.
  auto add_stream = [&](int target, bool pipe_wanted, bool null_wanted, bool child_reads,
                        std::optional<PipePair>& pipe) -> int {
    if (pipe_wanted) {
      auto made = make_pipe();
      if (!made) return made.error();
      pipe = std::move(*made);
      int child_end = child_reads ? pipe->read_end.get() : pipe->write_end.get();
      return ::posix_spawn_file_actions_adddup2(setup.actions(), child_end, target);
    }
    if (null_wanted) {
      return ::posix_spawn_file_actions_adddup2(setup.actions(), null_device->get(), target);
    }
    // Neither pipe nor null device: the child inherits this process's own stream.
    return 0;
  };
  if (int rc = add_stream(0, command.stdin_mode() == ChildInput::Pipe,
                          command.stdin_mode() == ChildInput::Null, true, in_pipe)) {
    return std::unexpected(rc);
  }
  if (int rc = add_stream(1, command.stdout_mode() == ChildOutput::Pipe,
                          command.stdout_mode() == ChildOutput::Null, false, out_pipe)) {
    return std::unexpected(rc);
  }
  if (int rc = add_stream(2, command.stderr_mode() == ChildOutput::Pipe,
                          command.stderr_mode() == ChildOutput::Null, false, err_pipe)) {
    return std::unexpected(rc);
  }
  // Whatever another part of the process opened without close-on-exec stays behind.
  if (int rc = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3)) {
    return std::unexpected(rc);
  }
  // The directory changes before the exec, so a relative program path is resolved against the new
  // directory.
  if (command.working_dir()) {
    if (int rc = ::posix_spawn_file_actions_addchdir_np(setup.actions(),
                                                        command.working_dir()->c_str())) {
      return std::unexpected(rc);
    }
  }

  // These strings must outlive the posix_spawn call and stay unchanged once the pointer arrays
  // below are built, because argv and envp point into them.
  std::string program = command.program().native();
  std::vector<std::string> environment = command.environment_block();
  std::vector<std::string> arguments = command.arguments();
  // A NUL inside an argument would silently cut it short: the child would get another value.
  auto holds_nul = [](const std::string& text) { return text.find('\0') != std::string::npos; };
  if (std::ranges::any_of(arguments, holds_nul) || std::ranges::any_of(environment, holds_nul)) {
    return std::unexpected(EINVAL);
  }
  std::vector<char*> argv;
  // By convention argv[0] is the program itself; the command's arguments start at index 1.
  argv.push_back(program.data());
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno.
  if (int rc = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attr(), argv.data(),
                             envp.data())) {
    return std::unexpected(rc);
  }
  return StartedProcess{pid, std::move(in_pipe), std::move(out_pipe), std::move(err_pipe)};
}

}  // namespace

std::expected<Child, int> Child::spawn(const ChildCommand& command) {
  // The place is taken before the process exists, so ending all groups can wait for a start under
  // way. If the start fails, the entry's destructor gives the place back.
  auto group = admit_child_group();
  if (!group) return std::unexpected(group.error());
  auto started = start_process(command);
  if (!started) return std::unexpected(started.error());
  group->started(started->pid);
  Child child(started->pid, open_pidfd(started->pid), std::move(*group));
  // Only this process's end of each pipe moves into the child object; the other ends close with
  // `started` on return.
  if (started->in_pipe) child.stdin_ = std::move(started->in_pipe->write_end);
  if (started->out_pipe) child.stdout_ = std::move(started->out_pipe->read_end);
  if (started->err_pipe) child.stderr_ = std::move(started->err_pipe->read_end);
  return child;
}

std::expected<pid_t, int> start_detached(const ChildCommand& command) {
  auto started = start_process(command);
  if (!started) return std::unexpected(started.error());
  // Reaped when it ends, so it never lingers as a zombie of ours; nothing else waits for it.
  std::thread([pid = started->pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  // The reaping thread may already have collected the child by now, so the id is no proof that it
  // still runs.
  return started->pid;
}

// The source is left with pid -1 and no status, so its destructor ends nothing.
Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      exit_fd_(std::move(other.exit_fd_)),
      stdin_(std::move(other.stdin_)),
      stdout_(std::move(other.stdout_)),
      stderr_(std::move(other.stderr_)),
      status_(std::exchange(other.status_, std::nullopt)),
      group_(std::move(other.group_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    // The child held so far is ended and reaped before its id is overwritten; this can block for
    // the default grace period.
    if (pid_ > 0 && !status_) end_tree();
    pid_ = std::exchange(other.pid_, -1);
    exit_fd_ = std::move(other.exit_fd_);
    stdin_ = std::move(other.stdin_);
    stdout_ = std::move(other.stdout_);
    stderr_ = std::move(other.stderr_);
    status_ = std::exchange(other.status_, std::nullopt);
    group_ = std::move(other.group_);
  }
  return *this;
}

Child::~Child() {
  if (pid_ > 0 && !status_) end_tree();
}

// WNOWAIT leaves the child a zombie, which keeps its process and group id reserved for later
// signals.
std::expected<bool, int> Child::has_ended() {
  if (status_) return true;
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // waitid succeeds with nothing to report while the child runs; the zeroed si_pid then differs
  // from pid_.
  return info.si_pid == pid_;
}

std::expected<std::optional<ExitStatus>, int> Child::try_wait() {
  if (status_) return status_;
  int wait_status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &wait_status, WNOHANG)) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // Zero from waitpid means the child is still running.
  if (got == 0) return std::optional<ExitStatus>();
  reaped_with(wait_status);
  return status_;
}

std::expected<ExitStatus, int> Child::wait() {
  if (status_) return *status_;
  int wait_status = 0;
  while (::waitpid(pid_, &wait_status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  reaped_with(wait_status);
  return *status_;
}

void Child::reaped_with(int wait_status) {
  status_ = exit_status_from_wait(wait_status);
  // Its id may be reused from now on; what is left of its group is no longer tracked.
  group_.release();
}

void Child::signal_tree(int signal_number) {
  // After reaping, the id may belong to a stranger. An id of -1 must not get through either:
  // kill(-1) reaches every process this one may signal.
  if (pid_ <= 0 || status_) return;
  ::kill(-pid_, signal_number);
  // The group may already be gone while the child itself lingers as a zombie.
  ::kill(pid_, signal_number);
}

ExitStatus Child::end_tree(std::chrono::milliseconds grace) {
  if (status_) return *status_;
  signal_tree(SIGTERM);
  auto give_up = std::chrono::steady_clock::now() + grace;
  while (std::chrono::steady_clock::now() < give_up) {
    auto ended = has_ended();
    // An error ends the wait early as well; the SIGKILL below does not depend on the answer.
    if (!ended || *ended) break;
    if (exit_fd_.valid()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          give_up - std::chrono::steady_clock::now());
      // The remaining time is truncated to whole milliseconds, so one is added: with 0.4 ms left,
      // poll waits 1 ms instead of spinning on a zero timeout.
      pollfd waiting{exit_fd_.get(), POLLIN, 0};
      ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)) + 1);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // Sent even when the child has already ended, for members of its group that outlived it. The
  // child is still unreaped, so the group id cannot have been reused.
  signal_tree(SIGKILL);
  auto status = wait();
  if (!status) {
    // The real status cannot be had, so a SIGKILL death (code 137) is recorded. With status_ set,
    // later calls and the destructor do not try again.
    status_ = ExitStatus{128 + SIGKILL, SIGKILL};
    group_.release();
    return *status_;
  }
  return *status;
}

ExitStatus Child::wait_for_exit(std::chrono::milliseconds grace, std::mutex* guard) {
  // Without a guard this is an empty lock, so the code below reads the same in both cases.
  auto hold = [guard] {
    return guard != nullptr ? std::unique_lock(*guard) : std::unique_lock<std::mutex>();
  };
  int exit_fd = -1;
  {
    auto held = hold();
    if (status_) return *status_;
    exit_fd = exit_fd_.get();
  }
  if (exit_fd >= 0) {
    // The descriptor lives as long as this child; waiting on it needs no lock.
    (void)wait_for_input(exit_fd, grace);
  } else {
    auto give_up = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < give_up) {
      {
        auto held = hold();
        auto ended = has_ended();
        if (!ended || *ended) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  auto held = hold();
  // Another thread may have ended and reaped the child while no lock was held.
  if (status_) return *status_;
  // Runs with the guard held, so other users of the child may wait for the whole grace period. If
  // the child has already ended, the leftovers of its group get SIGTERM and then SIGKILL without a
  // pause.
  return end_tree();
}

}  // namespace vellumark::platform
