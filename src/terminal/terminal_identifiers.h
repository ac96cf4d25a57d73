#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace vellumark::terminal {

inline constexpr std::size_t kLongestSessionId = 128;
inline constexpr std::size_t kLongestResumeId = 256;
inline constexpr std::string_view kSessionIdLabel = "terminal session ID";
inline constexpr std::string_view kResumeIdLabel = "agent resume session ID";

// 1 to `longest` bytes of ASCII letters, digits, "-" and "_" (the length is checked first),
// so a session id always makes a valid event name and a resume id can never be an option.
std::expected<void, std::string> check_identifier(std::string_view value, std::string_view label,
                                                  std::size_t longest);

}  // namespace vellumark::terminal
