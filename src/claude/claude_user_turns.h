#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_session_registry.h"
#include "platform/window_shell.h"

namespace vellumark::claude {

// {"message": {"content": [{"text": text, "type": "text"}], "role": "user"}, "type": "user"}.
nlohmann::json claude_user_message(std::string_view text);

// Queues the user's text as one stream-json user message for the running session; the turn's
// start and end reach the interface as the session's events. `options` is accepted and unused.
std::expected<void, std::string> send_claude_user_message(ClaudeSessionRegistry& registry,
                                                          const platform::AppHandle& app,
                                                          std::string_view session_id,
                                                          std::string_view text,
                                                          const nlohmann::ordered_json& options);

}  // namespace vellumark::claude
