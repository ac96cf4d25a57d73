#pragma once

// Waits for file descriptors to become ready and writes that wait for room. An interrupted wait
// goes on with the time that is left, so callers never see EINTR.

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

namespace vellumark::platform {

using WaitClock = std::chrono::steady_clock;

// One descriptor to watch: for input (readable, or its other end gone) or for room to write.
// A negative fd is skipped. `ready` is set by the wait: ready, hung up or failed.
struct WatchedDescriptor {
  int fd = -1;
  bool for_output = false;
  bool ready = false;
};

// Until one of the descriptors is ready or the deadline passes (none: no deadline). Gives how
// many are ready, 0 once the deadline passed; an error is poll's errno.
std::expected<std::size_t, int> wait_for_descriptors(std::span<WatchedDescriptor> watched,
                                                     std::optional<WaitClock::time_point> deadline);

// What a wait on one descriptor with a wake-up descriptor beside it found. Woken wins when both
// are ready: whoever wrote to the wake-up descriptor wants the waiting to end.
enum class Readiness { Ready, Woken, TimedOut };

// Waits for `fd` and for input on `wake` (-1: none) until the deadline.
std::expected<Readiness, int> wait_for_descriptor(
    int fd, bool for_output, int wake = -1,
    std::optional<WaitClock::time_point> deadline = std::nullopt);

// Up to `limit` for the descriptor to become readable (a pidfd: for the process to end); false
// once the limit passed.
std::expected<bool, int> wait_for_input(int fd, std::chrono::milliseconds limit);

// When a write that finds a full non-blocking descriptor stops waiting for room.
struct WriteWait {
  int wake = -1;
  std::optional<WaitClock::time_point> deadline{};
};
enum class WriteEnd { Written, Woken };

// Writes every byte, waiting for room while the descriptor is full. Woken: `wake` became
// readable first and the rest was dropped. An error is the errno of the failed write or wait:
// ETIMEDOUT when no room came before the deadline, EIO when a write took no byte.
std::expected<WriteEnd, int> write_all(int fd, std::string_view bytes, WriteWait wait = {});

}  // namespace vellumark::platform
