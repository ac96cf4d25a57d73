/*
 * Builds its waits on one poll call and puts a blocking-style write on top of them.
 * wait_for_descriptors does the polling, wait_for_descriptor adds the wake-up descriptor and turns
 * the flags into one outcome, and write_all calls that only when the descriptor is full.
 */
#include "platform/descriptor_wait.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace vellumark::platform {
namespace {

// poll's timeout for the deadline, rounded up so that a wait never ends before it.
int timeout_for(std::optional<WaitClock::time_point> deadline) {
  if (!deadline) return -1;
  // With 0.3 ms left this gives 1, a deadline already past gives 0 (poll looks once and returns),
  // and a huge span is held at INT_MAX.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - WaitClock::now());
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

}  // namespace

std::expected<std::size_t, int> wait_for_descriptors(
    std::span<WatchedDescriptor> watched, std::optional<WaitClock::time_point> deadline) {
  std::vector<pollfd> polled;
  polled.reserve(watched.size());
  for (WatchedDescriptor& entry : watched) {
    entry.ready = false;
    polled.push_back({entry.fd, static_cast<short>(entry.for_output ? POLLOUT : POLLIN), 0});
  }
  int ready = 0;
  // The timeout is worked out again on each retry, so interruptions do not lengthen the wait.
  while ((ready = ::poll(polled.data(), polled.size(), timeout_for(deadline))) < 0) {
    if (errno != EINTR) return std::unexpected(errno);
  }
  // A hang-up or error counts as ready too, and the caller's next read or write then reports it.
  for (std::size_t at = 0; at < watched.size(); ++at) watched[at].ready = polled[at].revents != 0;
  return static_cast<std::size_t>(ready);
}

std::expected<Readiness, int> wait_for_descriptor(int fd, bool for_output, int wake,
                                                  std::optional<WaitClock::time_point> deadline) {
  WatchedDescriptor watched[2] = {{fd, for_output}, {wake, false}};
  auto ready = wait_for_descriptors(watched, deadline);
  if (!ready) return std::unexpected(ready.error());
  if (watched[1].ready) return Readiness::Woken;
  return watched[0].ready ? Readiness::Ready : Readiness::TimedOut;
}

std::expected<bool, int> wait_for_input(int fd, std::chrono::milliseconds limit) {
  auto ready = wait_for_descriptor(fd, false, -1, WaitClock::now() + limit);
  if (!ready) return std::unexpected(ready.error());
  return *ready == Readiness::Ready;
}

std::expected<WriteEnd, int> write_all(int fd, std::string_view bytes, WriteWait wait) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put == 0) return std::unexpected(EIO);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return std::unexpected(errno);
    // After a wait that timed out the loop tries the write once more, and only if the descriptor
    // is still full does it end here.
    if (wait.deadline && wait.deadline <= WaitClock::now()) return std::unexpected(ETIMEDOUT);
    auto room = wait_for_descriptor(fd, true, wait.wake, wait.deadline);
    if (!room) return std::unexpected(room.error());
    if (*room == Readiness::Woken) return WriteEnd::Woken;
  }
  return WriteEnd::Written;
}

}  // namespace vellumark::platform
