#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <mutex>
#include <optional>

#include "platform/child_command.h"
#include "platform/child_groups.h"
#include "platform/unique_fd.h"

namespace vellumark::platform {

// How a child ended. A signal death is reported as exit code 128 + the signal number and
// never counts as success.
struct ExitStatus {
  int code = 0;
  int signal = 0;  // 0 unless the child was killed by a signal

  bool success() const { return signal == 0 && code == 0; }
};

// A started child process. Every child runs in a session and process group of its own (so it
// has no controlling terminal and its whole tree can be signalled), inherits only fds 0-2,
// and starts with default signal dispositions for SIGPIPE and an empty signal mask.
// The owner must end or wait for it; dropping an unreaped child ends its tree and reaps it.
// Until it is reaped its group is in the program's child-group table (child_groups.h), so it
// is ended when the program ends, or is killed.
class Child {
 public:
  // Starts the command; a failure is the errno of the step that failed (for a program that
  // cannot be executed, the exec's own errno; ECANCELED once the program ends its children).
  static std::expected<Child, int> spawn(const ChildCommand& command);

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  pid_t pid() const { return pid_; }
  // Our ends of the pipes the command asked for; invalid when that stream is not a pipe or
  // was taken.
  UniqueFd& stdin_pipe() { return stdin_; }
  UniqueFd& stdout_pipe() { return stdout_; }
  UniqueFd& stderr_pipe() { return stderr_; }
  // Becomes readable when the child has ended (a pidfd); -1 when the kernel has none.
  int exit_fd() const { return exit_fd_.get(); }

  bool reaped() const { return status_.has_value(); }
  const std::optional<ExitStatus>& status() const { return status_; }

  // True once the child has ended, without reaping it; an error is waitid's errno.
  std::expected<bool, int> has_ended();
  // Reaps the child when it has ended; none while it runs.
  std::expected<std::optional<ExitStatus>, int> try_wait();
  // Blocks until the child has ended and reaps it.
  std::expected<ExitStatus, int> wait();

  // Sends the signal to the child's whole process group while the child is not yet reaped
  // (its id cannot be reused before that).
  void signal_tree(int signal_number);
  // SIGTERM to the group; up to `grace` for the child to end; SIGKILL to the group (what is
  // left of the tree); reap. An already reaped child is left alone.
  ExitStatus end_tree(std::chrono::milliseconds grace = kProcessTreeKillGrace);
  // Up to `grace` for the child to end by itself, then end_tree for what is left of its tree;
  // reaps. With `guard` (the lock that guards this child where several threads share it), each
  // look at the child is made under it, but not the waiting: a stop may end the child meanwhile.
  ExitStatus wait_for_exit(std::chrono::milliseconds grace, std::mutex* guard = nullptr);

 private:
  Child(pid_t pid, UniqueFd exit_fd, ChildGroupEntry group)
      : pid_(pid), exit_fd_(std::move(exit_fd)), group_(std::move(group)) {}
  void reaped_with(int wait_status);

  pid_t pid_ = -1;
  UniqueFd exit_fd_;
  UniqueFd stdin_;
  UniqueFd stdout_;
  UniqueFd stderr_;
  std::optional<ExitStatus> status_;
  ChildGroupEntry group_;
};

// Starts a program that is not this program's to end: in a session of its own, outside the
// child-group table, so it goes on after the program exits or is killed; a thread reaps it
// when it ends. For programs the user opens (an IDE), never for tools of ours.
std::expected<pid_t, int> start_detached(const ChildCommand& command);

// Decodes a wait status of waitpid.
ExitStatus exit_status_from_wait(int wait_status);

}  // namespace vellumark::platform
