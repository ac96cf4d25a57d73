/*
 * Checks two things about running agent sessions: the order in which they are listed, and the
 * refusal of an agent name that the start command does not know. The second goes through the
 * command's handler, so it covers the reading of the arguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/agent_sessions/agent_session_commands.h"
#include "commands/handler_call_support.h"

namespace vellumark {
namespace {

// Provider is compared before id, so codex/a comes last although its id is among the smallest.
// Within claude the ids compare as bytes: B (0x42) precedes a (0x61), and a precedes ab because it
// is a prefix of it.
TEST(ActiveAgentSessions, ClaudeComesBeforeCodexAndIdsGoByteByByte) {
  auto agent = [](std::string provider, std::string id) {
    return RunningAgent{std::move(provider), std::move(id), std::nullopt, "/repo", 1};
  };
  std::vector<RunningAgent> ordered =
      order_running_agents({agent("codex", "a"), agent("claude", "b"), agent("claude", "a"),
                            agent("claude", "B"), agent("claude", "ab")});
  std::vector<std::string> names;
  names.reserve(ordered.size());
  for (const RunningAgent& running : ordered) {
    names.push_back(running.provider + "/" + running.runtimeSessionId);
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"claude/B", "claude/a", "claude/ab", "claude/b", "codex/a"}));
}

TEST(StartAgentSession, AnUnknownAgentIsRefusedWhileTheArgumentsAreRead) {
  auto outcome = testing::call_handler(
      agent_session_commands(), "start_agent_session",
      R"({"sessionId":"s","cwd":"/","agent":"gemini","resumeSessionId":null})");
  ASSERT_FALSE(outcome);
  // Matching just the start of the message pins the key and the command, and leaves the wording of
  // the reason free.
  EXPECT_NE(outcome.error().find("invalid args `agent` for command `start_agent_session`"),
            std::string::npos)
      << outcome.error();
}

}  // namespace
}  // namespace vellumark
