/*
 * Passes what a session's reader thread learns on to the registry and the capability record. Table
 * access is keyed by session id and child together, and lookups give a copy, so replies and
 * requests are handled without the registry's lock.
 */
#include "claude/claude_reader_thread_hooks.h"

#include "claude/claude_stdin_messages.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {

bool RegistryReaderHooks::deliver_control_reply(const std::string& request_id,
                                                nlohmann::ordered_json line) {
  std::optional<ClaudeSession> session = registry_.find_with_child(session_id_, child_);
  // A stopped or replaced session has no entry for this child any more, so its reply counts as
  // undelivered.
  if (!session) return false;
  return session->pending_controls->deliver(request_id, std::move(line));
}

void RegistryReaderHooks::store_conversation_id(const std::string& conversation_id) {
  registry_.store_conversation_id(session_id_, child_, conversation_id);
}

void RegistryReaderHooks::request_rate_limits() {
  std::optional<ClaudeSession> session = registry_.find_with_child(session_id_, child_);
  if (session) (void)request_claude_rate_limits(*session->stdin_writer);
}

void RegistryReaderHooks::record_capability(std::string_view capability, std::string_view status,
                                            std::string_view sentence) {
  record_tool_capability("claude", executable_path_, capability, status, std::string(sentence));
}

}  // namespace vellumark::claude
