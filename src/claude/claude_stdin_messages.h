#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "claude/claude_stdin_writer.h"

namespace vellumark::claude {

// The request id of the usage-limits request; its answer becomes "account/rateLimits".
inline constexpr std::string_view kRateLimitsRequestId = "vellumark-rate-limits";

// One message for Claude Code: compact JSON with its keys in ascending byte order (so no raw line
// feed), then "\n", queued on the session's writer.
std::expected<void, std::string> write_claude_message(ClaudeStdinWriter& writer,
                                                      const nlohmann::json& message);

// The usage-limits control request.
std::expected<void, std::string> request_claude_rate_limits(ClaudeStdinWriter& writer);

}  // namespace vellumark::claude
