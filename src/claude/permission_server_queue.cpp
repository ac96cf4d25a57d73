/*
 * Passes items between threads under one mutex; a push after close_receiver is refused and leaves
 * the queue as it was.
 */
#include "claude/permission_server_queue.h"

namespace vellumark::claude {

bool PermissionServerQueue::push(PermissionServerInput item) {
  {
    std::lock_guard guard(lock_);
    if (!receiving_) return false;
    items_.push_back(std::move(item));
  }
  arrived_.notify_one();
  return true;
}

PermissionServerInput PermissionServerQueue::pop() {
  std::unique_lock guard(lock_);
  // The predicate covers spurious wakeups and items pushed before the wait began.
  arrived_.wait(guard, [this] { return !items_.empty(); });
  PermissionServerInput item = std::move(items_.front());
  items_.pop_front();
  return item;
}

void PermissionServerQueue::close_receiver() {
  std::lock_guard guard(lock_);
  receiving_ = false;
  items_.clear();
}

}  // namespace vellumark::claude
