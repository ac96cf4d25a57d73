/*
 * Runs each reader on its own thread and tracks its end through a shared flag.
 */
#include "agent_sessions/agent_reader_threads.h"

#include <system_error>

namespace vellumark::agent_sessions {

std::expected<void, std::string> AgentReaderThreads::start(std::function<void()> body) {
  std::lock_guard guard(lock_);
  // The flag is the last thing a reader sets, so joining here hardly waits although the lock is
  // held.
  std::erase_if(readers_, [](ReaderThread& reader) {
    if (!reader.done->load()) return false;
    reader.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  try {
    std::thread thread([body = std::move(body), done] {
      body();
      done->store(true);
    });
    readers_.push_back({std::move(thread), std::move(done)});
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
  return {};
}

void AgentReaderThreads::join_all() {
  std::vector<ReaderThread> readers;
  {
    // Joining happens outside the lock, so long-running readers do not block start().
    std::lock_guard guard(lock_);
    readers.swap(readers_);
  }
  for (ReaderThread& reader : readers) reader.thread.join();
}

}  // namespace vellumark::agent_sessions
