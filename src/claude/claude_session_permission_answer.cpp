/*
 * Looks the session up and writes the decision to its bridge connection. The lookup gives a copy
 * that shares the connection, so the write needs no registry lock and the connection object
 * outlives a stop in the meantime.
 */
#include "claude/claude_session_permission_answer.h"

#include "claude/permission_bridge.h"

namespace vellumark::claude {

std::expected<void, std::string> answer_claude_permission_request(ClaudeSessionRegistry& registry,
                                                                  std::string_view session_id,
                                                                  std::string_view request_id,
                                                                  const nlohmann::json& result) {
  std::optional<ClaudeSession> session = registry.find(session_id);
  if (!session) return std::unexpected("Claude session is not running");
  return send_bridge_response(*session->bridge_connection, request_id, result);
}

}  // namespace vellumark::claude
