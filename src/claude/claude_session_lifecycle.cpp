/*
 * Ends and lists sessions through the registry. Ending takes the entry out first, so of two
 * simultaneous calls only one gets the session, and the slow work runs without the registry's
 * lock.
 */
#include "claude/claude_session_lifecycle.h"

namespace vellumark::claude {

std::expected<void, std::string> stop_claude_code_session(ClaudeSessionRegistry& registry,
                                                          std::string_view session_id) {
  std::optional<ClaudeSession> session = registry.take(session_id);
  if (session) end_claude_session(*session, true);
  return {};
}

std::expected<void, std::string> interrupt_claude_code_turn(ClaudeSessionRegistry& registry,
                                                            std::string_view session_id) {
  std::optional<ClaudeSession> session = registry.take(session_id);
  if (!session) return std::unexpected("Claude turn is not running");
  end_claude_session(*session, true);
  return {};
}

void stop_all_claude_sessions(ClaudeSessionRegistry& registry) {
  // Walks a copy of the ids, since each stop changes the table. An id that has gone meanwhile is
  // simply passed over.
  for (const std::string& id : registry.session_ids()) (void)stop_claude_code_session(registry, id);
}

std::vector<RunningAgent> list_active_claude_sessions(const ClaudeSessionRegistry& registry) {
  return registry.active_sessions();
}

}  // namespace vellumark::claude
