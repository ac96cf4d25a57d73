#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vellumark::claude {

// 1 to 128 bytes of ASCII letters, digits, "-" and "_": the id names an event channel and the
// bridge's file.
std::expected<void, std::string> check_claude_session_id(std::string_view session_id);

// One of the six modes Claude Code knows, byte for byte.
std::expected<void, std::string> check_claude_permission_mode(std::string_view mode);

// The conversation to continue follows "--resume" and names Claude Code's transcript file, so
// it is an agent session id (1 to 256 such bytes) that cannot pass for an option.
std::expected<void, std::string> check_claude_resume_session_id(std::string_view resume_id);

}  // namespace vellumark::claude
