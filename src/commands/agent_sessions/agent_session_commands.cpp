/*
 * Lists the agent sessions that are running and starts an agent in a terminal. The listing gathers
 * the sessions of two registries, either of which may be absent, and sorts them into one stable
 * order. Starting goes through the terminal manager instead and doesn't touch those registries.
 */
#include "commands/agent_sessions/agent_session_commands.h"

#include <algorithm>

#include "claude/claude_session_lifecycle.h"
#include "codex/codex_session_lifecycle.h"
#include "terminal/terminal_manager.h"

namespace vellumark {

// Gives the record name and the field names under which a running agent is described. The strings
// are separate from the C++ member names, so renaming a member doesn't change them.
constexpr auto record_description(records::Tag<RunningAgent>) {
  return records::describe<RunningAgent>(
      "AgentRuntimeSession", records::field("provider", &RunningAgent::provider),
      records::field("runtimeSessionId", &RunningAgent::runtimeSessionId),
      records::field("agentSessionId", &RunningAgent::agentSessionId),
      records::field("cwd", &RunningAgent::cwd), records::field("pid", &RunningAgent::pid));
}

std::vector<RunningAgent> order_running_agents(std::vector<RunningAgent> agents) {
  // The id decides only between sessions of the same provider. Ids compare as text, so "s10" comes
  // before "s9".
  std::ranges::sort(agents, [](const RunningAgent& left, const RunningAgent& right) {
    if (left.provider != right.provider) return left.provider < right.provider;
    return left.runtimeSessionId < right.runtimeSessionId;
  });
  return agents;
}

namespace {

std::vector<RunningAgent> query_active_agent_sessions(
    const CommandContext& context, const contract::QueryActiveAgentSessionsArguments&) {
  std::vector<RunningAgent> agents;
  // Each registry's list is taken under its own lock, one after the other.
  if (context.state->claude_sessions) {
    // An absent registry simply adds no sessions. This one assigns the list, and the Codex
    // sessions below are appended to it.
    agents = claude::list_active_claude_sessions(*context.state->claude_sessions);
  }
  if (context.state->codex_sessions) {
    for (RunningAgent& agent : codex::list_active_codex_sessions(*context.state->codex_sessions)) {
      agents.push_back(std::move(agent));
    }
  }
  return order_running_agents(std::move(agents));
}

std::expected<void, std::string> start_agent_session(
    const CommandContext& context, const contract::StartAgentSessionArguments& args) {
  // Any kind other than Claude starts "codex", so a new agent kind needs its own case here.
  std::string_view program = args.agent == contract::AgentKind::Claude ? "claude" : "codex";
  return context.state->terminals->start_agent(context.app, args.session_id, args.cwd, program,
                                               args.resume_session_id);
}

}  // namespace

std::vector<CommandHandler> agent_session_commands() {
  return {command(query_active_agent_sessions), command(start_agent_session)};
}

}  // namespace vellumark
