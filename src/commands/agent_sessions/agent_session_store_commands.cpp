#include "commands/agent_sessions/agent_session_store_commands.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "agent_sessions/agent_detection.h"
#include "agent_sessions/agent_session_store_records.h"
#include "agent_sessions/recent_agent_sessions.h"
#include "agent_sessions/session_lookup.h"

namespace vellumark {
namespace {

using agent_sessions::AgentSessionSummary;
using agent_sessions::AvailableAgents;

AvailableAgents query_available_agents(const CommandContext&,
                                       const contract::QueryAvailableAgentsArguments& args) {
  return agent_sessions::detect_available_agents(args.settings);
}

// On the blocking pool: it may read 128 session files of up to 8 MiB each.
std::optional<std::string> query_latest_agent_session(
    const CommandContext&, const contract::QueryLatestAgentSessionArguments& args) {
  return agent_sessions::find_latest_agent_session(args.agent, args.cwd, args.started_after);
}

// The folder does not narrow the search: a session recorded elsewhere is still there.
bool query_agent_session_exists(const CommandContext&,
                                const contract::QueryAgentSessionExistsArguments& args) {
  return agent_sessions::agent_session_exists(args.agent, args.session_id);
}

std::vector<AgentSessionSummary> query_recent_agent_sessions(
    const CommandContext&, const contract::QueryRecentAgentSessionsArguments& args) {
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return agent_sessions::list_recent_agent_sessions(
      {args.agent, args.cwd, args.owned_session_ids, args.search_query, args.repo_only, args.limit},
      static_cast<std::uint64_t>(std::max<std::int64_t>(now.count(), 0)));
}

}  // namespace

std::vector<CommandHandler> agent_session_store_commands() {
  return {command(query_available_agents), command(query_latest_agent_session),
          command(query_agent_session_exists), command(query_recent_agent_sessions)};
}

}  // namespace vellumark
