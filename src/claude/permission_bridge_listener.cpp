#include "claude/permission_bridge_listener.h"

#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <mutex>
#include <optional>
#include <vector>

#include "claude/claude_event.h"
#include "claude/permission_bridge_wire.h"
#include "platform/descriptor_wait.h"

namespace vellumark::claude {
namespace {

using Clock = std::chrono::steady_clock;

// Connections waiting for their "authenticate" line at once; more wait in the backlog.
constexpr std::size_t kMostWaitingConnections = 8;

struct WaitingConnection {
  platform::UniqueFd socket;
  std::string buffered;
  Clock::time_point deadline;
};

struct ServedConnection {
  platform::UniqueFd socket;
  std::string buffered;
};

// Appends what one read gives; false at the end of the stream or on a read error.
bool read_available(int socket, std::string& buffered) {
  char chunk[kBridgeReadBuffer];
  for (;;) {
    ssize_t got = ::recv(socket, chunk, sizeof chunk, 0);
    if (got > 0) {
      buffered.append(chunk, static_cast<std::size_t>(got));
      return true;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Errors of accept(2) that belong to one pending connection, not to the listener.
bool connection_accept_error(int error) {
  switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
      return true;
    default:
      return false;
  }
}

bool make_blocking(int socket) {
  int flags = ::fcntl(socket, F_GETFL);
  return flags >= 0 && ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

class BridgeListener {
 public:
  BridgeListener(platform::UniqueFd listener, int wake, BridgeListenerContext context)
      : listener_(std::move(listener)),
        wake_(wake),
        context_(std::move(context)),
        channel_(claude_event_channel(context_.session_id)) {}

  void run() {
    while (wait_round()) {
    }
    waiting_.clear();
    end_served();
  }

 private:
  // One wait and what it found; false when the thread must end.
  bool wait_round() {
    bool accepting = !served_ && waiting_.size() < kMostWaitingConnections;
    std::vector<platform::WatchedDescriptor> watched = {{wake_},
                                                        {accepting ? listener_.get() : -1}};
    watched.push_back({served_ ? served_->socket.get() : -1});
    for (const WaitingConnection& waiting : waiting_) watched.push_back({waiting.socket.get()});
    if (!platform::wait_for_descriptors(watched, nearest_deadline())) return false;
    if (watched[0].ready) return false;
    if (watched[2].ready) serve_readable();
    Clock::time_point now = Clock::now();
    // Backwards, so that removing one leaves the watched entries of the others in place.
    for (std::size_t i = waiting_.size(); i-- > 0;) {
      bool done = watched[3 + i].ready ? authenticate_readable(i) : false;
      if (!done && waiting_[i].deadline <= now) done = true;
      if (done) waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (watched[1].ready) return accept_waiting(now);
    return true;
  }

  // When the first waiting connection runs out of time to authenticate; none while none waits.
  std::optional<Clock::time_point> nearest_deadline() const {
    if (waiting_.empty()) return std::nullopt;
    Clock::time_point nearest = waiting_.front().deadline;
    for (const WaitingConnection& waiting : waiting_) nearest = std::min(nearest, waiting.deadline);
    return nearest;
  }

  // Takes every pending connection there is room for; false when accepting failed for good.
  bool accept_waiting(Clock::time_point now) {
    while (waiting_.size() < kMostWaitingConnections) {
      int socket = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (socket >= 0) {
        waiting_.push_back({platform::UniqueFd(socket), {}, now + context_.authentication_limit});
        continue;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      if (!connection_accept_error(errno)) return false;
    }
    return true;
  }

  // Reads from a connection that has not authenticated yet; true when it is done with
  // (refused, ended, or now served).
  bool authenticate_readable(std::size_t index) {
    WaitingConnection& waiting = waiting_[index];
    if (!read_available(waiting.socket.get(), waiting.buffered)) return true;
    BridgeLine line = read_bridge_request(waiting.buffered, kBridgeAuthenticationLineLimit);
    if (line.status == BridgeLine::Status::Incomplete) return false;
    if (line.status == BridgeLine::Status::Complete &&
        check_bridge_authentication(line.text, context_.token)) {
      start_serving(std::move(waiting));
    }
    return true;
  }

  // The proven connection goes into the slot, a duplicate of it for the answers; a failure
  // closes it (the peer sees its connection end and no reply).
  void start_serving(WaitingConnection waiting) {
    if (served_ || !make_blocking(waiting.socket.get())) return;
    platform::UniqueFd writer(::fcntl(waiting.socket.get(), F_DUPFD_CLOEXEC, 0));
    if (!writer.valid()) return;
    {
      std::lock_guard guard(context_.connection->lock);
      if (context_.connection->socket.valid()) return;
      context_.connection->socket = std::move(writer);
    }
    served_ = ServedConnection{std::move(waiting.socket), std::move(waiting.buffered)};
    // Lines that came with the "authenticate" line are already here.
    if (!emit_buffered_lines()) end_served();
  }

  void serve_readable() {
    if (!read_available(served_->socket.get(), served_->buffered) || !emit_buffered_lines()) {
      end_served();
    }
  }

  // Emits the events of the whole lines read so far; false when a line is not UTF-8.
  bool emit_buffered_lines() {
    for (;;) {
      BridgeLine line = read_bridge_request(served_->buffered, kNoLineLimit);
      if (line.status == BridgeLine::Status::Incomplete) return true;
      if (line.status == BridgeLine::Status::Refused) return false;
      if (auto event = bridge_line_event(strip_line_ending(line.text), context_.session_id)) {
        emit_claude_event(context_.app, channel_, *event);
      }
    }
  }

  void end_served() {
    if (!served_) return;
    // Shut down first: an answer blocked on a full socket then fails at once and lets go of
    // the slot's lock.
    ::shutdown(served_->socket.get(), SHUT_RDWR);
    served_.reset();
    std::lock_guard guard(context_.connection->lock);
    context_.connection->socket.reset();
  }

  platform::UniqueFd listener_;
  int wake_;
  BridgeListenerContext context_;
  std::string channel_;
  std::vector<WaitingConnection> waiting_;
  std::optional<ServedConnection> served_;
};

}  // namespace

void run_permission_bridge_listener(platform::UniqueFd listener, int wake,
                                    BridgeListenerContext context) {
  BridgeListener(std::move(listener), wake, std::move(context)).run();
}

}  // namespace vellumark::claude
