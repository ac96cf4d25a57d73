/*
 * Carries one reply from the thread that receives it to the thread that waits for it.
 * PendingControls holds the sending ends by request id, while each waiter keeps the shared
 * channel. A sender finishes its channel once, with a reply or as gone, so taking an entry out of
 * the map and destroying it is enough to wake its waiter.
 */
#include "claude/claude_control_replies.h"

namespace vellumark::claude {

ControlReplySender& ControlReplySender::operator=(ControlReplySender&& other) noexcept {
  if (this != &other) {
    // The channel being replaced must be ended first, or its waiter would sleep until its time
    // limit. Replacing an entry in PendingControls::add relies on this.
    hang_up();
    channel_ = std::move(other.channel_);
  }
  return *this;
}

void ControlReplySender::send(nlohmann::ordered_json line) {
  if (!channel_) return;
  {
    std::lock_guard guard(channel_->lock);
    channel_->reply = std::move(line);
  }
  channel_->changed.notify_all();
  // Letting go of the channel makes a second send, and the hang_up of the destructor, do nothing.
  channel_.reset();
}

void ControlReplySender::hang_up() {
  if (!channel_) return;
  {
    std::lock_guard guard(channel_->lock);
    channel_->sender_gone = true;
  }
  channel_->changed.notify_all();
  channel_.reset();
}

ControlWaitOutcome wait_for_control_reply(ControlReplyChannel& channel,
                                          std::chrono::milliseconds limit) {
  std::unique_lock guard(channel.lock);
  bool woken = channel.changed.wait_for(
      guard, limit, [&] { return channel.reply.has_value() || channel.sender_gone; });
  // The reply is tested before the reason for waking, so one that is there always wins. Woken
  // without a reply can then only mean that the sender is gone.
  if (channel.reply) return {ControlWait::Replied, std::move(*channel.reply)};
  if (woken) return {ControlWait::SessionEnded, nullptr};
  return {ControlWait::TimedOut, nullptr};
}

bool PendingControls::add(const std::string& request_id, ControlReplySender sender) {
  std::lock_guard guard(lock_);
  if (waiting_.size() >= kMostPendingControls) return false;
  waiting_.insert_or_assign(request_id, std::move(sender));
  return true;
}

bool PendingControls::deliver(const std::string& request_id, nlohmann::ordered_json line) {
  std::optional<ControlReplySender> sender;
  {
    std::lock_guard guard(lock_);
    auto found = waiting_.find(request_id);
    if (found == waiting_.end()) return false;
    // Moved out of the map so that the waiter is woken without the map's lock held.
    sender.emplace(std::move(found->second));
    waiting_.erase(found);
  }
  sender->send(std::move(line));
  return true;
}

void PendingControls::remove(const std::string& request_id) {
  // Declared before the guard, so it is destroyed after the lock is released and the hang-up runs
  // outside it.
  std::optional<ControlReplySender> dropped;
  std::lock_guard guard(lock_);
  auto found = waiting_.find(request_id);
  if (found == waiting_.end()) return;
  dropped.emplace(std::move(found->second));
  waiting_.erase(found);
}

void PendingControls::drop_all() {
  std::map<std::string, ControlReplySender> dropped;
  {
    std::lock_guard guard(lock_);
    dropped.swap(waiting_);
  }
}

std::size_t PendingControls::size() const {
  std::lock_guard guard(lock_);
  return waiting_.size();
}

}  // namespace vellumark::claude
