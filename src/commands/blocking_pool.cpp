/*
 * Runs queued jobs in order of arrival on threads created as needed, with one lock guarding the
 * queue and counters.
 */
#include "commands/blocking_pool.h"

namespace vellumark {

BlockingPool::BlockingPool(std::size_t max_threads) : max_threads_(max_threads) {}

BlockingPool::~BlockingPool() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void BlockingPool::spawn(std::function<void()> job) {
  std::lock_guard guard(lock_);
  jobs_.push_back(std::move(job));
  // With one idle thread and two queued jobs, 1 < 2 starts another thread. At the limit, the job
  // waits for a worker to come free.
  if (idle_ < jobs_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { worker(); });
  } else {
    wake_.notify_one();
  }
}

void BlockingPool::worker() {
  std::unique_lock guard(lock_);
  for (;;) {
    ++idle_;
    wake_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
    --idle_;
    // Jobs still queued are run even while stopping, which is why the destructor's join waits for
    // them.
    if (jobs_.empty()) return;  // stopping, and nothing left to run
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    // The lock is released during the job so that other workers and spawn can proceed.
    guard.unlock();
    job();
    guard.lock();
  }
}

}  // namespace vellumark
