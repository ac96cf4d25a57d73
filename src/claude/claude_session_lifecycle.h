#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "claude/claude_session_registry.h"

namespace vellumark::claude {

// Takes the session out of the table and ends it: its waiting control requests wake, its bridge
// files go, its process tree is ended (the permission server with it), its bridge thread and
// its standard input end; the reader then sees the output end and reports nothing. An unknown id
// is no error.
std::expected<void, std::string> stop_claude_code_session(ClaudeSessionRegistry& registry,
                                                          std::string_view session_id);

// The same, but an unknown id is "Claude turn is not running". There is no cancelling a turn
// inside Claude Code: the session ends and a later start resumes the conversation.
std::expected<void, std::string> interrupt_claude_code_turn(ClaudeSessionRegistry& registry,
                                                            std::string_view session_id);

// Stops every session; never fails.
void stop_all_claude_sessions(ClaudeSessionRegistry& registry);

// The running sessions for the list of active agents.
std::vector<RunningAgent> list_active_claude_sessions(const ClaudeSessionRegistry& registry);

}  // namespace vellumark::claude
