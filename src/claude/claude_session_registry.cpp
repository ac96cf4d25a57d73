/*
 * Guards the table of running sessions with one mutex. Lookups copy the entry under the lock, and
 * callers then use the shared pieces without it. Replaced and taken entries are handed back, which
 * leaves ending them to the caller, outside the lock.
 */
#include "claude/claude_session_registry.h"

#include "claude/claude_session_lifecycle.h"

namespace vellumark::claude {

SharedClaudeSessionRegistry new_claude_session_registry() {
  return std::make_shared<ClaudeSessionRegistry>();
}

ClaudeSessionRegistry::~ClaudeSessionRegistry() {
  // Stopping must come before joining: a reader runs until its process's output ends, so the join
  // could otherwise wait without end. The lock is not held here, as both the stops and the
  // readers' last calls take it.
  stop_all_claude_sessions(*this);
  readers_.join_all();
}

std::optional<ClaudeSession> ClaudeSessionRegistry::insert(const std::string& session_id,
                                                           ClaudeSession session) {
  std::lock_guard guard(lock_);
  return sessions_.insert(session_id, std::move(session));
}

std::optional<ClaudeSession> ClaudeSessionRegistry::take(std::string_view session_id) {
  std::lock_guard guard(lock_);
  return sessions_.take(session_id);
}

std::optional<ClaudeSession> ClaudeSessionRegistry::take_if_child(std::string_view session_id,
                                                                  const ClaudeChild* child) {
  std::lock_guard guard(lock_);
  // Without the child check, the late reader of a replaced process could remove the newer session.
  return sessions_.take_if_child(session_id, child);
}

std::optional<ClaudeSession> ClaudeSessionRegistry::find(std::string_view session_id) const {
  std::lock_guard guard(lock_);
  const ClaudeSession* found = sessions_.find(session_id);
  if (found == nullptr) return std::nullopt;
  // The copy is complete before the guard releases the lock.
  return *found;
}

std::optional<ClaudeSession> ClaudeSessionRegistry::find_with_child(
    std::string_view session_id, const ClaudeChild* child) const {
  std::lock_guard guard(lock_);
  const ClaudeSession* found = sessions_.find_with_child(session_id, child);
  if (found == nullptr) return std::nullopt;
  return *found;
}

void ClaudeSessionRegistry::store_conversation_id(std::string_view session_id,
                                                  const ClaudeChild* child,
                                                  const std::string& conversation_id) {
  std::lock_guard guard(lock_);
  if (ClaudeSession* found = sessions_.find_with_child(session_id, child)) {
    // Changes the entry in the table; copies handed out earlier keep the old conversation id.
    found->resume_session_id = conversation_id;
  }
}

std::vector<std::string> ClaudeSessionRegistry::session_ids() const {
  std::lock_guard guard(lock_);
  return sessions_.session_ids();
}

std::vector<RunningAgent> ClaudeSessionRegistry::active_sessions() const {
  std::lock_guard guard(lock_);
  // The callback runs with the lock held, so it must not call back into the registry.
  return sessions_.running_agents(
      "claude", [](const ClaudeSession& session) { return session.resume_session_id; });
}

std::expected<void, std::string> ClaudeSessionRegistry::start_reader(std::function<void()> body) {
  return readers_.start(std::move(body));
}

}  // namespace vellumark::claude
