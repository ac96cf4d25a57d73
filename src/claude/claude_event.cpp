/*
 * Forwards Claude session events to the event code shared by the agents, supplying the agent name
 * "claude" when the channel name is built.
 */
#include "claude/claude_event.h"

#include "agent_sessions/agent_event.h"

namespace vellumark::claude {

std::string claude_event_channel(std::string_view session_id) {
  return agent_sessions::agent_event_channel("claude", session_id);
}

void emit_claude_event(const platform::AppHandle& app, std::string_view channel,
                       const ClaudeEvent& event) {
  agent_sessions::emit_agent_event(app, channel, event);
}

}  // namespace vellumark::claude
