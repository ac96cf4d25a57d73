#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vellumark::agent_sessions {

inline constexpr std::string_view kAgentResumeIdLabel = "agent resume session ID";
inline constexpr std::size_t kLongestAgentResumeId = 256;
inline constexpr std::string_view kTerminalSessionIdLabel = "terminal session ID";
inline constexpr std::size_t kLongestTerminalSessionId = 128;

// 1 to `longest` bytes of ASCII letters, digits, "-" and "_" (the length is checked first),
// so a terminal id always makes a valid event name and an agent session id is safe as a file
// name part and as a program argument.
std::expected<void, std::string> validate_session_id(std::string_view label, std::string_view id,
                                                     std::size_t longest);

// The verdict for an agent's own session id, the message dropped.
bool is_valid_agent_session_id(std::string_view id);

}  // namespace vellumark::agent_sessions
