#include "commands/agent_sessions/agent_transcript_commands.h"

#include "agent_sessions/agent_message_records.h"
#include "agent_sessions/transcript_poll.h"
#include "terminal/terminal_manager.h"

namespace vellumark {
namespace {

// On the blocking pool: a first load reads up to 32 MiB of transcript and every subagent file,
// which must not hold the window's thread; the polls in between cost one metadata query.
agent_sessions::AgentSessionMessages read_agent_session_messages(
    const CommandContext& context, const contract::ReadAgentSessionMessagesArguments& args) {
  agent_sessions::TranscriptCache* cache =
      context.state->terminals ? &context.state->terminals->transcripts() : nullptr;
  return agent_sessions::read_agent_session_transcript(cache, args.agent, args.session_id,
                                                       args.known_revision,
                                                       args.force_subagent_scan.value_or(false));
}

}  // namespace

std::vector<CommandHandler> agent_transcript_commands() {
  return {command(read_agent_session_messages)};
}

}  // namespace vellumark
