#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace vellumark {

// The entries of the last `capacity` keys used (repositories, say), each made on its key's first
// use; the key used longest ago leaves first. Entries are shared, so a holder keeps using its
// entry after the key has left.
template <typename Entry>
class RecentEntries {
 public:
  explicit RecentEntries(std::size_t capacity) : capacity_(capacity) {}

  std::shared_ptr<Entry> entry(const std::string& key) {
    std::lock_guard guard(lock_);
    for (auto it = order_.begin(); it != order_.end(); ++it) {
      if (it->first != key) continue;
      order_.splice(order_.begin(), order_, it);
      return order_.front().second;
    }
    order_.emplace_front(key, std::make_shared<Entry>());
    if (order_.size() > capacity_) order_.pop_back();
    return order_.front().second;
  }

  void clear() {
    std::lock_guard guard(lock_);
    order_.clear();
  }

 private:
  std::mutex lock_;
  std::list<std::pair<std::string, std::shared_ptr<Entry>>> order_;
  std::size_t capacity_;
};

}  // namespace vellumark
