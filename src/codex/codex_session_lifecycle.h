#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "codex/codex_session_registry.h"

namespace vellumark::codex {

// Takes the session out of the table and ends its app-server's process tree and its standard
// input; its reader then sees the output end. A start under way under the id is cancelled. An
// unknown id is no error.
std::expected<void, std::string> stop_codex_app_server_session(CodexSessionRegistry& registry,
                                                               std::string_view session_id);

// Stops every session; never fails.
void stop_all_codex_sessions(CodexSessionRegistry& registry);

// The running sessions for the list of active agents.
std::vector<RunningAgent> list_active_codex_sessions(const CodexSessionRegistry& registry);

}  // namespace vellumark::codex
