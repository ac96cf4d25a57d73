#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace vellumark {

// A process-wide slot that is filled once at start-up and read from any thread afterwards.
// A second set() leaves the first value in place and reports false.
template <typename T>
class SetOnce {
 public:
  bool set(T value) { return emplace(std::move(value)); }
  template <typename... Args>
  bool emplace(Args&&... args) {
    std::lock_guard guard(write_lock_);
    if (value_.load(std::memory_order_acquire) != nullptr) return false;
    owned_ = std::make_unique<T>(std::forward<Args>(args)...);
    value_.store(owned_.get(), std::memory_order_release);
    return true;
  }
  // Null until set.
  const T* get() const { return value_.load(std::memory_order_acquire); }
  T* get_mut() { return value_.load(std::memory_order_acquire); }

 private:
  std::mutex write_lock_;
  std::unique_ptr<T> owned_;
  std::atomic<T*> value_{nullptr};
};

}  // namespace vellumark
