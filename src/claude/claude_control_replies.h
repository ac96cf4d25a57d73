#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace vellumark::claude {

// Control requests one session may have waiting for Claude Code's answer at once.
inline constexpr std::size_t kMostPendingControls = 8;

// A channel for one reply line. When its sending end goes without sending, the waiter wakes at
// once: the reply can no longer come.
struct ControlReplyChannel {
  std::mutex lock;
  std::condition_variable changed;
  std::optional<nlohmann::ordered_json> reply;
  bool sender_gone = false;
};

class ControlReplySender {
 public:
  explicit ControlReplySender(std::shared_ptr<ControlReplyChannel> channel)
      : channel_(std::move(channel)) {}
  ControlReplySender(ControlReplySender&&) noexcept = default;
  ControlReplySender& operator=(ControlReplySender&& other) noexcept;
  ControlReplySender(const ControlReplySender&) = delete;
  ControlReplySender& operator=(const ControlReplySender&) = delete;
  ~ControlReplySender() { hang_up(); }

  void send(nlohmann::ordered_json line);

 private:
  void hang_up();
  std::shared_ptr<ControlReplyChannel> channel_;
};

// What the waiter of a control request saw.
enum class ControlWait { Replied, TimedOut, SessionEnded };

struct ControlWaitOutcome {
  ControlWait kind = ControlWait::TimedOut;
  nlohmann::ordered_json reply;
};

ControlWaitOutcome wait_for_control_reply(ControlReplyChannel& channel,
                                          std::chrono::milliseconds limit);

// The control requests of one session that wait for their reply, by request id.
class PendingControls {
 public:
  // False when kMostPendingControls already wait; an entry under the same id is replaced.
  bool add(const std::string& request_id, ControlReplySender sender);
  // Hands the line to the request waiting under the id and forgets it; false when none waits.
  bool deliver(const std::string& request_id, nlohmann::ordered_json line);
  void remove(const std::string& request_id);
  // Every waiter wakes with the session ended.
  void drop_all();
  std::size_t size() const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, ControlReplySender> waiting_;
};

using SharedPendingControls = std::shared_ptr<PendingControls>;

}  // namespace vellumark::claude
