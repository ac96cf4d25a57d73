#include "claude/claude_session_registry.h"

#include <system_error>

#include "claude/claude_session_lifecycle.h"

namespace vellumark::claude {

SharedClaudeSessionRegistry new_claude_session_registry() {
  return std::make_shared<ClaudeSessionRegistry>();
}

ClaudeSessionRegistry::~ClaudeSessionRegistry() {
  stop_all_claude_sessions(*this);
  std::vector<ReaderThread> readers;
  {
    std::lock_guard guard(readers_lock_);
    readers.swap(readers_);
  }
  for (ReaderThread& reader : readers) reader.thread.join();
}

std::optional<ClaudeSession> ClaudeSessionRegistry::insert(const std::string& session_id,
                                                           ClaudeSession session) {
  std::lock_guard guard(lock_);
  auto [slot, inserted] = sessions_.try_emplace(session_id, std::move(session));
  if (inserted) return std::nullopt;
  return std::exchange(slot->second, std::move(session));
}

std::optional<ClaudeSession> ClaudeSessionRegistry::take(std::string_view session_id) {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end()) return std::nullopt;
  ClaudeSession session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::optional<ClaudeSession> ClaudeSessionRegistry::take_if_child(std::string_view session_id,
                                                                  const ClaudeChild* child) {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end() || found->second.child.get() != child) return std::nullopt;
  ClaudeSession session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::optional<ClaudeSession> ClaudeSessionRegistry::find(std::string_view session_id) const {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end()) return std::nullopt;
  return found->second;
}

std::optional<ClaudeSession> ClaudeSessionRegistry::find_with_child(
    std::string_view session_id, const ClaudeChild* child) const {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found == sessions_.end() || found->second.child.get() != child) return std::nullopt;
  return found->second;
}

void ClaudeSessionRegistry::store_conversation_id(std::string_view session_id,
                                                  const ClaudeChild* child,
                                                  const std::string& conversation_id) {
  std::lock_guard guard(lock_);
  auto found = sessions_.find(session_id);
  if (found != sessions_.end() && found->second.child.get() == child) {
    found->second.resume_session_id = conversation_id;
  }
}

std::vector<std::string> ClaudeSessionRegistry::session_ids() const {
  std::lock_guard guard(lock_);
  std::vector<std::string> ids;
  ids.reserve(sessions_.size());
  for (const auto& [id, session] : sessions_) ids.push_back(id);
  return ids;
}

std::vector<RunningAgent> ClaudeSessionRegistry::active_sessions() const {
  std::lock_guard guard(lock_);
  std::vector<RunningAgent> agents;
  agents.reserve(sessions_.size());
  for (const auto& [id, session] : sessions_) {
    pid_t pid = 0;
    {
      std::lock_guard child_guard(session.child->lock);
      pid = session.child->process.pid();
    }
    agents.push_back(
        {"claude", id, session.resume_session_id, session.cwd, static_cast<std::uint32_t>(pid)});
  }
  return agents;
}

std::expected<void, std::string> ClaudeSessionRegistry::start_reader(std::function<void()> body) {
  std::lock_guard guard(readers_lock_);
  // Readers whose session ended are joined here, so their number stays that of the sessions.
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

}  // namespace vellumark::claude
