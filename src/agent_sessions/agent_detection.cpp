/*
 * Looks up both agents independently and reports the findings in one record.
 */
#include "agent_sessions/agent_detection.h"

#include "text/utf8.h"
#include "tool_compatibility/executable_lookup.h"

namespace vellumark::agent_sessions {

AvailableAgents detect_available_agents(const contract::AgentDetectionSettings& settings) {
  AvailableAgents agents;
  // A missing agent keeps its defaults, false and no path, so a flag and its path are set
  // together.
  if (auto found = enabled_agent_executable(settings.claude, "claude")) {
    agents.claude = true;
    agents.claudePath = text::to_utf8_lossy(*found);
  }
  if (auto found = enabled_agent_executable(settings.codex, "codex")) {
    agents.codex = true;
    agents.codexPath = text::to_utf8_lossy(*found);
  }
  return agents;
}

}  // namespace vellumark::agent_sessions
