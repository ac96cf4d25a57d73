/*
 * Runs the session id rule over a table of label, limit, id and expected message, then repeats the
 * upper limit through the yes-or-no form for agent ids. The caller hands in both label and limit,
 * and both show up in the error text, so one rule serves agent resume ids and terminal ids.
 */
#include "agent_sessions/session_id_rule.h"

#include <string>

#include <gtest/gtest.h>

namespace vellumark::agent_sessions {
namespace {

TEST(SessionIdRule, LengthFirstThenBytesUnderEitherLabel) {
  // The last row breaks both rules at once, with 130 bytes that end in a space, and expects the
  // length message. That pins the order of the two checks.
  const struct {
    std::string_view label;
    std::size_t longest;
    std::string id;
    std::string message;  // empty: accepted
  } cases[] = {
      {kAgentResumeIdLabel, kLongestAgentResumeId, "abc-DEF_09", ""},
      {kAgentResumeIdLabel, kLongestAgentResumeId, std::string(256, 'a'), ""},
      {kAgentResumeIdLabel, kLongestAgentResumeId, std::string(257, 'a'),
       "agent resume session ID must be between 1 and 256 bytes"},
      {kAgentResumeIdLabel, kLongestAgentResumeId, "",
       "agent resume session ID must be between 1 and 256 bytes"},
      {kAgentResumeIdLabel, kLongestAgentResumeId, "a b",
       "agent resume session ID may contain only ASCII letters, numbers, '-' and '_'"},
      {kAgentResumeIdLabel, kLongestAgentResumeId, "a.b",
       "agent resume session ID may contain only ASCII letters, numbers, '-' and '_'"},
      {kAgentResumeIdLabel, kLongestAgentResumeId, "caf\xc3\xa9",
       "agent resume session ID may contain only ASCII letters, numbers, '-' and '_'"},
      {kTerminalSessionIdLabel, kLongestTerminalSessionId, std::string(128, 'Z'), ""},
      {kTerminalSessionIdLabel, kLongestTerminalSessionId, std::string(129, 'Z') + " ",
       "terminal session ID must be between 1 and 128 bytes"},
  };
  for (const auto& row : cases) {
    auto verdict = validate_session_id(row.label, row.id, row.longest);
    EXPECT_EQ(verdict ? "" : verdict.error(), row.message) << row.id;
  }
  EXPECT_TRUE(is_valid_agent_session_id(std::string(256, '_')));
  EXPECT_FALSE(is_valid_agent_session_id(std::string(257, '_')));
}

}  // namespace
}  // namespace vellumark::agent_sessions
