#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vellumark {

// What an agent session tells the list of running agents.
struct RunningAgent {
  std::string provider;
  std::string runtimeSessionId;
  std::optional<std::string> agentSessionId;
  std::string cwd;
  std::uint32_t pid = 0;
};

// A running session that owns child processes and can be ended.
class StoppableSession {
 public:
  virtual ~StoppableSession() = default;
  virtual void stop() = 0;
  // The agent it runs; none for a session that is no agent or whose process is gone.
  virtual std::optional<RunningAgent> running_agent() const { return std::nullopt; }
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
  // The running agents of the table, taken under its lock.
  std::vector<RunningAgent> running_agents() const {
    std::lock_guard guard(lock_);
    std::vector<RunningAgent> agents;
    for (const auto& [id, session] : sessions_) {
      if (auto agent = session->running_agent()) agents.push_back(std::move(*agent));
    }
    return agents;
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
