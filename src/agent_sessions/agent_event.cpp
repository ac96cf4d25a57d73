/*
 * Builds event channel names: agent "claude" with session "s1" gives "vellumark:claude-event:s1".
 */
#include "agent_sessions/agent_event.h"

#include <fmt/format.h>

namespace vellumark::agent_sessions {

std::string agent_event_channel(std::string_view agent, std::string_view session_id) {
  return fmt::format("vellumark:{}-event:{}", agent, session_id);
}

}  // namespace vellumark::agent_sessions
