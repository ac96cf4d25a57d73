#include <gtest/gtest.h>

#include <fmt/format.h>
#include "claude/claude_session_fixture.h"

#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "commands/dispatch_support.h"

namespace vellumark {
namespace {

using testing::command_failure;
using testing::kNull;
using testing::StandInClaude;

// Every command of the build, on a state that holds a Claude session table.
struct ClaudeDispatcher {
  std::shared_ptr<platform::HeadlessShell> shell =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  // Filled by a function run on the spot, so the session table is in place before the dispatcher
  // below is built from this state.
  std::shared_ptr<AppState> state = [] {
    auto made = std::make_shared<AppState>();
    made->claude_sessions = claude::new_claude_session_registry();
    return made;
  }();
  BlockingPool pool;
  // Stays last: it uses the three members above, which must be built before it and outlive it.
  CommandDispatcher dispatcher{{shell, state}, all_command_handlers(), pool};

  CommandOutcome call(std::string_view command, const nlohmann::json& arguments) {
    return testing::dispatch_json(dispatcher, command, arguments).get();
  }
};

TEST(ClaudeSessionCommands, ASessionStartsTakesTurnsIsListedAndStops) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeDispatcher calls;
  nlohmann::json start = {{"sessionId", "panel-1"},
                          {"cwd", claude.work().string()},
                          {"sessionRecap", true},
                          {"permissionMode", "acceptEdits"},
                          {"executablePath", claude.executable().string()}};
  ASSERT_EQ(calls.call("start_claude_session", start), kNull);
  ASSERT_TRUE(claude.started());
  // The position is fixed: a new argument placed before the permission mode would shift it and
  // break this line.
  EXPECT_EQ(claude.args()[7], "acceptEdits");

  EXPECT_EQ(calls.call("send_claude_turn", {{"sessionId", "panel-1"}, {"text", "hi"}}), kNull);
  ASSERT_TRUE(claude.received(2));
  EXPECT_EQ(claude.input_lines()[1],
            R"({"message":{"content":[{"text":"hi","type":"text"}],"role":"user"},"type":"user"})");

  auto listed = calls.call("query_active_agent_sessions", nlohmann::json::object());
  ASSERT_TRUE(listed) << listed.error();
  // Both sides are parsed, so the order of keys does not matter here, unlike in the exact text
  // compared above. The folder is written with dump() so that it is quoted and escaped as JSON;
  // the doubled braces are fmt's way to write single ones.
  EXPECT_EQ(nlohmann::json::parse(*listed),
            nlohmann::json::parse(fmt::format(
                R"([{{"provider":"claude","runtimeSessionId":"panel-1","agentSessionId":null,)"
                R"("cwd":{},"pid":{}}}])",
                nlohmann::json(claude.work().string()).dump(), claude.pid())));

  // No permission server has connected to the session's bridge.
  EXPECT_EQ(calls.call("respond_claude_request",
                       {{"sessionId", "panel-1"}, {"requestId", "mcp-1-1"}, {"result", {}}}),
            command_failure("Claude permission bridge is not connected"));
  EXPECT_EQ(calls.call("stop_claude_session", {{"sessionId", "panel-1"}}), kNull);
  // The session must be gone from the list as soon as the stop has answered, with no wait in
  // between.
  EXPECT_EQ(calls.call("query_active_agent_sessions", nlohmann::json::object()), "[]");
}

TEST(ClaudeSessionCommands, SessionsThatAreNotRunning) {
  ClaudeDispatcher calls;
  // `options` takes any JSON value while the arguments are read, so the number 1 gets past that
  // stage and the missing session is what is reported.
  EXPECT_EQ(calls.call("send_claude_turn", {{"sessionId", "gone"}, {"text", "hi"}, {"options", 1}}),
            command_failure("Claude session is not running"));
  EXPECT_EQ(
      calls.call("respond_claude_request",
                 {{"sessionId", "gone"}, {"requestId", "r"}, {"result", {{"behavior", "deny"}}}}),
      command_failure("Claude session is not running"));
  EXPECT_EQ(calls.call("interrupt_claude_turn", {{"sessionId", "gone"}}),
            command_failure("Claude turn is not running"));
  // Stopping a session that does not exist succeeds, so a caller may stop twice; the calls above
  // fail for the same id.
  EXPECT_EQ(calls.call("stop_claude_session", {{"sessionId", "gone"}}), kNull);
}

TEST(ClaudeSessionCommands, TheFirstBadArgumentIsReportedBeforeAnyWork) {
  ClaudeDispatcher calls;
  // Three things are unusual here: `sessionRecap` is absent, the folder does not exist and the
  // mode is in capitals. Only the absent key is reported, because reading the arguments comes
  // before checking what they mean.
  auto answer = calls.call("start_claude_session", {{"sessionId", "s"},
                                                    {"cwd", "/nonexistent"},
                                                    {"permissionMode", "PLAN"},
                                                    {"executablePath", nullptr}});
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(),
            "invalid args `sessionRecap` for command `start_claude_session`: command "
            "start_claude_session missing required key sessionRecap");
  // With `sessionRecap` given and `executablePath` left out, the arguments are accepted. The mode
  // is then refused before the nonexistent folder is mentioned.
  EXPECT_EQ(calls.call("start_claude_session", {{"sessionId", "s"},
                                                {"cwd", "/nonexistent"},
                                                {"sessionRecap", false},
                                                {"permissionMode", "PLAN"}}),
            command_failure("Claude permission mode is invalid"));
}

}  // namespace
}  // namespace vellumark
