#include "platform/child_guard.h"

#include "platform/child_groups.h"
#include "platform/fork_child_signals.h"
#include "platform/session_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace vellumark::platform {
namespace {

// The guard is forked from a process that may run many threads: until it exits it calls
// nothing but async-signal-safe system calls, allocates nothing and takes no lock.

constexpr int kWatchFd = 3;

long long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void pause_ms(long ms) {
  timespec pause{0, ms * 1'000'000};
  while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Only the pipe stays open: a copied descriptor (a child's pipe, a listening socket) must not
// be held by the guard, and the standard streams go to the null device.
void keep_only_the_watch(int watch_fd) {
  if (watch_fd != kWatchFd) ::dup2(watch_fd, kWatchFd);
  ::close_range(kWatchFd + 1, ~0U, 0);
  int null_fd = ::open("/dev/null", O_RDWR);
  for (int stream = 0; stream <= 2; ++stream) {
    if (null_fd >= 0 && null_fd != stream) ::dup2(null_fd, stream);
  }
  if (null_fd > 2) ::close(null_fd);
}

[[noreturn]] void guard_main(int watch_fd, std::atomic<pid_t>* slots, std::size_t count,
                             long long grace_ms) {
  keep_only_the_watch(watch_fd);
  reset_signals_in_fork_child();
  // Out of the program's session: a terminal's hang-up or interrupt is the program's to handle.
  ::setsid();
  // Nor does it keep a folder of the program's in use.
  [[maybe_unused]] int moved = ::chdir("/");
  ::prctl(PR_SET_NAME, kChildGuardName, 0, 0, 0);

  char byte;
  for (;;) {
    ssize_t n = ::read(kWatchFd, &byte, 1);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }

  // The program is gone; what it left in the table it never reaped.
  auto each_group = [&](auto&& visit) {
    for (std::size_t i = 0; i < count; ++i) {
      pid_t group = slots[i].load();
      // Never 1: kill(-1) would reach every process there is.
      if (group > 1) visit(slots[i], group);
    }
  };
  // A slot may hold a terminal's session: every process in it is signalled, whatever its group.
  auto signal_entry = [](pid_t entry, int signal_number) -> bool {
    if (entry & kSessionMark) return signal_session(entry & ~kSessionMark, signal_number) > 0;
    return ::kill(-entry, signal_number) == 0;
  };
  each_group([&](std::atomic<pid_t>&, pid_t group) {
    // A shell ignores SIGTERM and leaves on a hang-up, which it passes to its jobs.
    if (group & kSessionMark) signal_entry(group, SIGHUP);
    signal_entry(group, SIGTERM);
  });
  long long give_up = monotonic_ms() + grace_ms;
  for (;;) {
    bool left = false;
    each_group([&](std::atomic<pid_t>& slot, pid_t group) {
      if (signal_entry(group, 0)) {
        left = true;
      } else {
        slot.store(0);
      }
    });
    if (!left || monotonic_ms() >= give_up) break;
    pause_ms(20);
  }
  each_group([&](std::atomic<pid_t>&, pid_t group) { signal_entry(group, SIGKILL); });
  ::_exit(0);
}

}  // namespace

int start_child_guard(std::atomic<pid_t>* slots, std::size_t count,
                      std::chrono::milliseconds grace) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t middle = ::_Fork();
  if (middle < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return -1;
  }
  if (middle == 0) {
    // The middle process exits at once, so the guard is adopted by init and never becomes a
    // zombie of the program.
    pid_t guard = ::_Fork();
    if (guard != 0) ::_exit(guard > 0 ? 0 : 1);
    guard_main(fds[0], slots, count, grace.count());
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ::close(fds[1]);
    return -1;
  }
  return fds[1];
}

}  // namespace vellumark::platform
