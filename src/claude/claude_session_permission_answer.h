#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_session_registry.h"

namespace vellumark::claude {

// The user's decision on a permission request of the session, written to its permission server.
std::expected<void, std::string> answer_claude_permission_request(ClaudeSessionRegistry& registry,
                                                                  std::string_view session_id,
                                                                  std::string_view request_id,
                                                                  const nlohmann::json& result);

}  // namespace vellumark::claude
