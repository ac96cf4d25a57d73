#pragma once

// The transcripts of the subagents a session started: found beside the session's own file
// (Claude) or by the parent thread their first record names (Codex), read whole, and reduced
// to their assistant items, labelled with the subagent that wrote them.

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "agent_sessions/agent_message.h"
#include "agent_sessions/transcript_lines.h"

namespace vellumark::agent_sessions {

struct SubagentTranscript {
  // Ids "subagent-<agent id>-<own id>", with label, agent id and whether it still works.
  std::vector<AgentMessage> messages;
  FileStamp stamp;
};

// The ".jsonl" files of the "subagents" folder beside a Claude transcript (named after it
// without its extension), in listing order.
std::vector<std::filesystem::path> list_claude_subagent_transcripts(
    const std::filesystem::path& transcript);

// The Codex rollouts under the store whose first record names the session as parent thread.
std::vector<std::filesystem::path> list_codex_subagent_transcripts(
    const std::filesystem::path& store, std::string_view session_id);

// A Claude subagent file whose first sidechain record belongs to the parent session; nothing
// without one, or when the file is too large or not UTF-8.
std::optional<SubagentTranscript> read_sidechain_agent_events(const std::filesystem::path& file,
                                                              std::string_view parent_session_id);

// A Codex rollout started by the parent thread; nothing otherwise.
std::optional<SubagentTranscript> read_subagent_transcript_events(
    const std::filesystem::path& file, std::string_view parent_thread_id);

// The reader of the agent's subagent files: one of the two above.
std::optional<SubagentTranscript> read_subagent_transcript(std::string_view agent,
                                                           const std::filesystem::path& file,
                                                           std::string_view session_id);

}  // namespace vellumark::agent_sessions
