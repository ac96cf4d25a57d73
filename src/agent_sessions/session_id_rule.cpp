/*
 * Checks ids by length and by a fixed set of ASCII characters, with the label naming the id in the
 * message.
 */
#include "agent_sessions/session_id_rule.h"

#include <fmt/format.h>

#include <algorithm>

#include "text/ascii_case.h"

namespace vellumark::agent_sessions {

std::expected<void, std::string> validate_session_id(std::string_view label, std::string_view id,
                                                     std::size_t longest) {
  // The length counts bytes, and both ends are allowed: with a limit of 128, 128 bytes pass and
  // 129 do not.
  if (id.empty() || id.size() > longest) {
    return std::unexpected(fmt::format("{} must be between 1 and {} bytes", label, longest));
  }
  // Dots, slashes, spaces and bytes outside ASCII are all refused.
  auto allowed = [](char c) { return text::is_ascii_alphanumeric(c) || c == '-' || c == '_'; };
  if (!std::ranges::all_of(id, allowed)) {
    return std::unexpected(
        fmt::format("{} may contain only ASCII letters, numbers, '-' and '_'", label));
  }
  return {};
}

bool is_valid_agent_session_id(std::string_view id) {
  return validate_session_id(kAgentResumeIdLabel, id, kLongestAgentResumeId).has_value();
}

}  // namespace vellumark::agent_sessions
