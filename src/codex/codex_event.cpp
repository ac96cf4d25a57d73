/*
 * Ties Codex sessions to the shared agent-event helpers: one function builds the channel name
 * under "codex", the other sends an event on the channel its caller passes.
 */
#include "codex/codex_event.h"

#include "agent_sessions/agent_event.h"

namespace vellumark::codex {

std::string codex_event_channel(std::string_view session_id) {
  return agent_sessions::agent_event_channel("codex", session_id);
}

void emit_codex_event(const platform::AppHandle& app, std::string_view channel,
                      const CodexEvent& event) {
  agent_sessions::emit_agent_event(app, channel, event);
}

}  // namespace vellumark::codex
