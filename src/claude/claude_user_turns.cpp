/*
 * Wraps a piece of user text as one JSON message and writes it to the stdin of the session the
 * registry finds for the id.
 */
#include "claude/claude_user_turns.h"

#include "claude/claude_stdin_messages.h"

namespace vellumark::claude {

nlohmann::json claude_user_message(std::string_view text) {
  // A braced list made only of string-led pairs becomes an object, so the content list is spelled
  // out as an array.
  return {{"type", "user"},
          {"message",
           {{"role", "user"},
            {"content", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}}}};
}

std::expected<void, std::string> send_claude_user_message(
    ClaudeSessionRegistry& registry, const platform::AppHandle& /*app*/,
    std::string_view session_id, std::string_view text, const nlohmann::ordered_json& /*options*/) {
  std::optional<ClaudeSession> session = registry.find(session_id);
  if (!session) return std::unexpected("Claude session is not running");
  return write_claude_message(*session->stdin_writer, claude_user_message(text));
}

}  // namespace vellumark::claude
