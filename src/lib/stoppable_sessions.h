#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vellumark {

// A running session that owns child processes and can be ended.
class StoppableSession {
 public:
  virtual ~StoppableSession() = default;
  virtual void stop() = 0;
};

// Sessions by id behind one lock. stop_all() empties the table under the lock and stops the
// sessions after releasing it, so a slow stop never blocks another thread's look-up.
class StoppableSessions {
 public:
  void insert(std::string id, std::shared_ptr<StoppableSession> session) {
    std::lock_guard guard(lock_);
    sessions_[std::move(id)] = std::move(session);
  }
  std::size_t size() const {
    std::lock_guard guard(lock_);
    return sessions_.size();
  }
  void stop_all() {
    std::vector<std::shared_ptr<StoppableSession>> taken;
    {
      std::lock_guard guard(lock_);
      for (auto& [id, session] : sessions_) taken.push_back(std::move(session));
      sessions_.clear();
    }
    for (auto& session : taken) session->stop();
  }

 private:
  mutable std::mutex lock_;
  std::map<std::string, std::shared_ptr<StoppableSession>> sessions_;
};

}  // namespace vellumark
