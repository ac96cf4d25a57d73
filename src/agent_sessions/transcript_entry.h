#pragma once

// One record (one parsed line) of a Claude Code or Codex session file as at most one transcript
// item. The transcript reader calls `transcript_entry_to_items` for every complete line it
// passes, with the 0-based count of lines it has passed in the current read; that number only
// appears inside ids. The other three tests are also applied to Claude records by the Claude
// session code.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agent_sessions/agent_message.h"

namespace vellumark::agent_sessions {

// The item of a record of agent "claude" or "codex"; none for any other agent name and for a
// record that fits no rule. Pure but for the evidence a Claude task notification records.
std::optional<AgentMessage> transcript_entry_to_items(std::string_view agent,
                                                      const nlohmann::json& record,
                                                      std::uint64_t line);

// True for a finished Claude task notification, which the transcript consumes (no item); it
// records that the installed Claude Code sends them (capability evidence of "claude").
bool parse_claude_task_notification(const nlohmann::json& record);

// The activity item of a record that marks where the agent compacted its session.
std::optional<AgentMessage> compaction_marker_item(std::string_view agent,
                                                   const nlohmann::json& record,
                                                   std::uint64_t line);

// What a Claude subagent handed back to its parent: the sender's id and the report text.
struct SubagentHandback {
  std::string sender;
  std::string text;

  friend bool operator==(const SubagentHandback&, const SubagentHandback&) = default;
};
std::optional<SubagentHandback> parse_subagent_handback(const nlohmann::json& record);

}  // namespace vellumark::agent_sessions
