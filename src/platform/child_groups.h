#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <utility>

namespace vellumark::platform {

// How long a process tree gets between SIGTERM and SIGKILL when it is ended.
inline constexpr std::chrono::milliseconds kProcessTreeKillGrace{2000};

// Marks a table value as a session rather than a group (process ids stay below 2^22).
inline constexpr pid_t kSessionMark = pid_t{1} << 30;

// Room for this many child groups alive at once; a start beyond it fails with EAGAIN.
inline constexpr std::size_t kChildGroupCapacity = 4096;

// One place in the table of this program's child process groups, held by a child from just
// before it is started until it is reaped. The table lives in memory shared with the child
// guard (child_guard.h), so the groups are known even after this process is killed outright.
class ChildGroupEntry {
 public:
  ChildGroupEntry() = default;
  ChildGroupEntry(ChildGroupEntry&& other) noexcept
      : slot_(std::exchange(other.slot_, -1)), generation_(other.generation_) {}
  ChildGroupEntry& operator=(ChildGroupEntry&& other) noexcept {
    if (this != &other) {
      release();
      slot_ = std::exchange(other.slot_, -1);
      generation_ = other.generation_;
    }
    return *this;
  }
  ChildGroupEntry(const ChildGroupEntry&) = delete;
  ChildGroupEntry& operator=(const ChildGroupEntry&) = delete;
  ~ChildGroupEntry() { release(); }

  // The group exists now: its leader's id.
  void started(pid_t group);
  // A terminal's session exists now: its leader's id. Its jobs run in groups of their own, so
  // the whole session is ended, not just the leader's group.
  void started_session(pid_t session);
  // The leader is reaped (or never started): the group is no longer this program's.
  void release();

 private:
  friend std::expected<ChildGroupEntry, int> admit_child_group();
  ChildGroupEntry(long slot, unsigned generation) : slot_(slot), generation_(generation) {}
  long slot_ = -1;
  unsigned generation_ = 0;
};

// A place for a child about to be started: ECANCELED once the program has begun ending its
// children, EAGAIN when the table is full, the errno of a failed set-up otherwise. Starts the
// guard on first use.
std::expected<ChildGroupEntry, int> admit_child_group();

// Makes the table and starts its guard now rather than at the first start. The guard is a copy
// of the program, so a program large later (the window) calls this early, while it is small.
void prepare_child_groups();

// Ends every child group the program started and has not reaped: no new child is admitted
// from now on, starts already under way are waited for, then the groups get SIGTERM, up to
// `grace` for their leaders to end, and SIGKILL. Safe to call more than once and from any
// thread (never from a signal handler).
void end_child_groups(std::chrono::milliseconds grace);

// The groups in the table now (tests and diagnostics).
std::size_t live_child_groups();

}  // namespace vellumark::platform
