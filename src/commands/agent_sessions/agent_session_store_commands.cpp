/*
 * Registers the queries about installed agents and their stored sessions. Three of them bind a
 * work function directly to fields of the request. The listing of recent sessions has a handler of
 * its own, because it also needs the current time.
 */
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

std::vector<AgentSessionSummary> query_recent_agent_sessions(
    const CommandContext&, const contract::QueryRecentAgentSessionsArguments& args) {
  // The time is counted in milliseconds since the epoch of the system clock, as a signed number.
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 gives a negative count. It is raised to 0 before the cast, since -1
  // would otherwise become 18446744073709551615, a time far in the future.
  return agent_sessions::list_recent_agent_sessions(
      {args.agent, args.cwd, args.owned_session_ids, args.search_query, args.repo_only, args.limit},
      static_cast<std::uint64_t>(std::max<std::int64_t>(now.count(), 0)));
}

}  // namespace

// The member pointers pick the request fields that are handed to each work function, in the order
// they are listed.
std::vector<CommandHandler> agent_session_store_commands() {
  using namespace contract;
  return {
      command(agent_sessions::detect_available_agents, &QueryAvailableAgentsArguments::settings),
      // On the blocking pool: it may read 128 session files of up to 8 MiB each.
      command(agent_sessions::find_latest_agent_session, &QueryLatestAgentSessionArguments::agent,
              &QueryLatestAgentSessionArguments::cwd,
              &QueryLatestAgentSessionArguments::started_after),
      // The folder does not narrow the search: a session recorded elsewhere is still there.
      command(agent_sessions::agent_session_exists, &QueryAgentSessionExistsArguments::agent,
              &QueryAgentSessionExistsArguments::session_id),
      command(query_recent_agent_sessions)};
}

}  // namespace vellumark
