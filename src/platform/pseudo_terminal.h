#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "platform/child_command.h"
#include "platform/child_groups.h"
#include "platform/child_process.h"
#include "platform/unique_fd.h"

namespace vellumark::platform {

struct TerminalSize {
  std::uint16_t rows = 0;
  std::uint16_t cols = 0;
};

// A program running on the child side of a pseudo terminal: the session leader of a session
// of its own with the terminal as its controlling terminal, fds 0-2 on it and nothing else.
// Our side is the controlling end (non-blocking, close-on-exec). The whole session (the
// program and every job it starts in groups of its own) is in the program's child-group table
// until end_session(), so it is ended with the program, also when the program is killed.
class PseudoTerminalChild {
 public:
  // The command's program must be a path to an executable file (nothing is searched); its
  // streams settings are ignored. A failure is a text saying which step failed and why.
  static std::expected<PseudoTerminalChild, std::string> start(const ChildCommand& command,
                                                               TerminalSize size);

  PseudoTerminalChild(PseudoTerminalChild&& other) noexcept;
  PseudoTerminalChild& operator=(PseudoTerminalChild&&) = delete;
  PseudoTerminalChild(const PseudoTerminalChild&) = delete;
  PseudoTerminalChild& operator=(const PseudoTerminalChild&) = delete;
  ~PseudoTerminalChild();

  pid_t pid() const { return pid_; }
  int controlling_fd() const { return controlling_.get(); }
  // Becomes readable when the leader has ended (a pidfd); -1 when the kernel has none.
  int exit_fd() const { return exit_fd_.get(); }

  std::expected<void, std::string> resize(TerminalSize size);
  // Reaps the leader when it has ended; none while it runs.
  std::optional<ExitStatus> try_wait();
  // A hang-up and SIGTERM to every process of the session, up to `grace` for them to go, SIGKILL to
  // what is left, the leader reaped; then the session leaves the child-group table.
  void end_session(std::chrono::milliseconds grace);

 private:
  PseudoTerminalChild(pid_t pid, UniqueFd controlling, UniqueFd exit_fd, ChildGroupEntry group)
      : pid_(pid),
        controlling_(std::move(controlling)),
        exit_fd_(std::move(exit_fd)),
        group_(std::move(group)) {}

  pid_t pid_ = -1;
  UniqueFd controlling_;
  UniqueFd exit_fd_;
  std::optional<ExitStatus> status_;
  bool ended_ = false;
  ChildGroupEntry group_;
};

}  // namespace vellumark::platform
