#pragma once

#include "agent_sessions/agent_session_store_records.h"
#include "records/argument_types.h"

namespace vellumark::agent_sessions {

// Which of the agents the user switched on can be found, and where.
AvailableAgents detect_available_agents(const contract::AgentDetectionSettings& settings);

}  // namespace vellumark::agent_sessions
