/*
 * Checks session arguments against fixed rules, giving an empty success value or an error text.
 * The checks share no state and can run in any order.
 */
#include "claude/claude_session_arguments.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "agent_sessions/session_id_rule.h"

namespace vellumark::claude {
namespace {

constexpr std::size_t kLongestClaudeSessionId = 128;
constexpr std::array<std::string_view, 6> kPermissionModes = {
    "auto", "plan", "manual", "dontAsk", "acceptEdits", "bypassPermissions"};

}  // namespace

std::expected<void, std::string> check_claude_session_id(std::string_view session_id) {
  if (!agent_sessions::validate_session_id("Claude session ID", session_id,
                                           kLongestClaudeSessionId)) {
    // Replaces the validator's own message with a fixed one; the resume id check below passes the
    // validator's message on.
    return std::unexpected("Claude session ID is invalid");
  }
  return {};
}

std::expected<void, std::string> check_claude_permission_mode(std::string_view mode) {
  // The comparison is exact, so "plan" passes and "Plan" does not.
  if (std::ranges::find(kPermissionModes, mode) == kPermissionModes.end()) {
    return std::unexpected("Claude permission mode is invalid");
  }
  return {};
}

std::expected<void, std::string> check_claude_resume_session_id(std::string_view resume_id) {
  using agent_sessions::kAgentResumeIdLabel;
  if (auto checked = agent_sessions::validate_session_id(kAgentResumeIdLabel, resume_id,
                                                         agent_sessions::kLongestAgentResumeId);
      !checked) {
    return checked;
  }
  // Needs its own test, because "-" is an allowed character: an id such as "-abc" gets through the
  // check above.
  if (resume_id.starts_with('-')) {
    return std::unexpected(fmt::format("{} must not begin with '-'", kAgentResumeIdLabel));
  }
  return {};
}

}  // namespace vellumark::claude
