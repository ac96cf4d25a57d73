#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vellumark {

// A map of at most `capacity` entries and `budget` units of weight (the caller's measure, such
// as bytes) shared by every thread; the entry used longest ago leaves first. Values are handed
// out as shared constants, so a reader keeps its value while another thread replaces it.
template <typename Key, typename Value, typename Hash = std::hash<Key>>
class BoundedCache {
 public:
  BoundedCache(std::size_t capacity, std::size_t budget) : capacity_(capacity), budget_(budget) {}

  std::shared_ptr<const Value> find(const Key& key) {
    std::lock_guard guard(lock_);
    auto found = index_.find(key);
    if (found == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, found->second);
    return found->second->value;
  }

  void store(const Key& key, std::shared_ptr<const Value> value, std::size_t weight = 1) {
    if (weight > budget_ || capacity_ == 0) return;
    std::lock_guard guard(lock_);
    if (auto found = index_.find(key); found != index_.end()) remove(found->second);
    order_.push_front(Slot{key, std::move(value), weight});
    index_.emplace(key, order_.begin());
    weight_ += weight;
    while (order_.size() > capacity_ || weight_ > budget_) remove(std::prev(order_.end()));
  }

  void erase(const Key& key) {
    std::lock_guard guard(lock_);
    if (auto found = index_.find(key); found != index_.end()) remove(found->second);
  }

  void clear() {
    std::lock_guard guard(lock_);
    order_.clear();
    index_.clear();
    weight_ = 0;
  }

  std::size_t size() const {
    std::lock_guard guard(lock_);
    return order_.size();
  }

 private:
  struct Slot {
    Key key;
    std::shared_ptr<const Value> value;
    std::size_t weight;
  };
  using Position = typename std::list<Slot>::iterator;

  void remove(Position position) {
    weight_ -= position->weight;
    index_.erase(position->key);
    order_.erase(position);
  }

  const std::size_t capacity_;
  const std::size_t budget_;
  mutable std::mutex lock_;
  std::list<Slot> order_;
  std::unordered_map<Key, Position, Hash> index_;
  std::size_t weight_ = 0;
};

}  // namespace vellumark
