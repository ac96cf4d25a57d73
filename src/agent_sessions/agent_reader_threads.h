#pragma once

// The reader threads of an agent's sessions, owned by its session registry.

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vellumark::agent_sessions {

// Threads that each run one session's reader. A finished one is joined when the next starts, so
// their number stays that of the sessions; the rest are joined by join_all() or when the set is
// dropped, so no reader outlives the registry it reports to.
class AgentReaderThreads {
 public:
  AgentReaderThreads() = default;
  ~AgentReaderThreads() { join_all(); }
  AgentReaderThreads(const AgentReaderThreads&) = delete;
  AgentReaderThreads& operator=(const AgentReaderThreads&) = delete;

  // Runs `body` on a thread of the set's own; the system's message when no thread can start.
  std::expected<void, std::string> start(std::function<void()> body);
  // Waits for every reader to return.
  void join_all();

 private:
  struct ReaderThread {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  std::mutex lock_;
  std::vector<ReaderThread> readers_;
};

}  // namespace vellumark::agent_sessions
