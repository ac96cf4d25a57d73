/*
 * Drives the Codex session commands through a dispatcher against a scripted app-server and checks
 * both the answers and the JSON lines the program reads on its stdin. Each test builds its own
 * CodexDispatcher, whose start arguments point a session at the scripted program. The first test
 * takes a session from start to stop, and the next two leave the initialize request unanswered to
 * see how a pending start is stopped or times out. The last one needs no session and edits a rules
 * file under a temporary HOME.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "codex/codex_session_registry.h"
#include "codex/codex_writer.h"
#include "commands/command_dispatcher.h"
#include "commands/command_modules.h"
#include "commands/dispatch_support.h"
#include "support/processes.h"
#include "support/scoped_variable.h"
#include "support/stand_in_codex.h"
#include "support/temp_dir.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark {
namespace {

using nlohmann::json;
using testing::CodexScenario;
using testing::command_failure;
using testing::kNull;

// Every command of the build, on a state that holds a Codex session table.
struct CodexDispatcher {
  testing::ScriptedCodex codex;
  testing::TempDir work;
  std::shared_ptr<platform::HeadlessShell> shell =
      std::make_shared<platform::HeadlessShell>("/tmp", "/tmp");
  std::shared_ptr<AppState> state = [] {
    auto made = std::make_shared<AppState>();
    made->codex_sessions = codex::new_codex_session_registry();
    return made;
  }();
  BlockingPool pool;
  // The initializer reads shell, state and pool, so all three must stay declared above it. Members
  // are destroyed in reverse order, which also ends the dispatcher before the pool it refers to.
  CommandDispatcher dispatcher{{shell, state}, all_command_handlers(), pool};

  CodexDispatcher() {
    reset_tool_detection();
    // The counter is reached through a free function and so outlives one test; setting it makes
    // ids predictable. The turn in the first test is expected to carry id 10.
    codex::codex_request_counter().store(10);
  }
  // A destructor body runs before the members are destroyed, so the registry is let go while the
  // scripted program, the work folder and the pool still exist.
  ~CodexDispatcher() { state->codex_sessions.reset(); }

  // Dispatches the command and gives its answer to come.
  std::future<CommandOutcome> dispatch(std::string_view command, const json& arguments) {
    return testing::dispatch_json(dispatcher, command, arguments);
  }
  // Blocks until the command has answered; a test that must act while a command is still running
  // uses dispatch and keeps the future.
  CommandOutcome call(std::string_view command, const json& arguments) {
    return dispatch(command, arguments).get();
  }
  // The executable path names the scripted program, so the session runs that one and not a Codex
  // installed on the machine.
  json start_arguments(const std::string& id) const {
    return {{"sessionId", id},
            {"cwd", work.path().string()},
            {"resumeThreadId", nullptr},
            {"executablePath", codex.program().string()}};
  }
};

TEST(CodexSessionCommands, ASessionStartsTakesATurnIsListedAndStops) {
  CodexDispatcher calls;
  ASSERT_EQ(calls.call("start_codex_session", calls.start_arguments("panel-1")), kNull);
  EXPECT_EQ(calls.call("send_codex_turn", {{"sessionId", "panel-1"},
                                           {"text", "hi"},
                                           {"imagePaths", json::array()},
                                           {"options",
                                            {{"sandboxPolicy", "dangerFullAccess"},
                                             {"skill", {{"name", "review"}, {"path", "/s"}}}}}}),
            kNull);
  EXPECT_EQ(
      calls.call("respond_codex_request",
                 {{"sessionId", "panel-1"}, {"requestId", "r1"}, {"result", {{"b", 1}, {"a", 2}}}}),
      kNull);
  EXPECT_EQ(calls.call("respond_codex_request",
                       {{"sessionId", "panel-1"}, {"requestId", 7}, {"result", nullptr}}),
            kNull);
  // Six lines (0 to 5) come before the turn, then the turn itself and the two request answers: 6 +
  // 1 + 2 = 9.
  auto lines = calls.codex.wait_for_stdin_lines(9, std::chrono::seconds(30));
  ASSERT_EQ(lines.size(), 9u);
  // The policy name given as a string is sent as an object with a type, the skill becomes an input
  // item ahead of the text, and the empty image list adds no item.
  EXPECT_EQ(
      lines[6],
      R"({"id":10,"method":"turn/start","params":{"input":[{"name":"review","path":"/s","type":"skill"},{"text":"hi","type":"text"}],"sandboxPolicy":{"type":"dangerFullAccess"},"threadId":"thr_stand_in"}})");
  // The id goes back in the type it came in, "r1" as a string and 7 as a number. nlohmann::json
  // keeps object keys sorted, so the result given as b, a is sent as a, b.
  EXPECT_EQ(lines[7], R"({"id":"r1","result":{"a":2,"b":1}})");
  // A null result is still written out; the key is not dropped from the answer.
  EXPECT_EQ(lines[8], R"({"id":7,"result":null})");

  auto listed = calls.call("query_active_agent_sessions", json::object());
  ASSERT_TRUE(listed) << listed.error();
  // The scripted program reports its own pid, which ties the listed session to the process that
  // really runs.
  auto pid = calls.codex.wait_for_event("started", std::chrono::seconds(30))->value("pid", 0);
  EXPECT_EQ(
      *listed,
      R"([{"provider":"codex","runtimeSessionId":"panel-1","agentSessionId":"thr_stand_in","cwd":")" +
          calls.work.path().string() + R"(","pid":)" + std::to_string(pid) + "}]");

  EXPECT_EQ(calls.call("stop_codex_session", {{"sessionId", "panel-1"}}), kNull);
  // Checked without any wait, so the stop has to answer after the process has ended, not merely
  // after asking it to end.
  EXPECT_FALSE(testing::process_alive(pid));
  EXPECT_EQ(calls.call("refresh_codex_skills", {{"sessionId", "panel-1"}}),
            command_failure("Codex session is not running"));
  EXPECT_EQ(calls.call("refresh_codex_rate_limits", {{"sessionId", "panel-1"}}),
            command_failure("Codex session is not running"));
}

TEST(CodexSessionCommands, AHandshakeThatHangsKeepsOtherCommandsAnsweredAndIsStoppable) {
  CodexDispatcher calls;
  // With initialize unanswered the handshake cannot complete, which keeps the start pending for
  // the whole test.
  calls.codex.script(CodexScenario().never_answer("initialize"));
  auto start = calls.dispatch("start_codex_session", calls.start_arguments("s1"));
  // The stop below is meant to meet a handshake in progress, so the test first waits until the
  // app-server has seen a request.
  ASSERT_TRUE(calls.codex.wait_for_event("request", std::chrono::seconds(30)));
  pid_t pid = calls.codex.wait_for_event("started", std::chrono::seconds(30))->value("pid", 0);
  // The dispatching thread is free while the start waits for the app-server.
  EXPECT_EQ(calls.call("query_active_agent_sessions", json::object()), CommandOutcome("[]"));
  // A wait of zero only polls: the start is still unanswered, and the empty list above shows that
  // a session in its handshake is not listed.
  EXPECT_EQ(start.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Both commands get an answer: the stop succeeds, and the start it interrupts fails with its own
  // message.
  EXPECT_EQ(calls.call("stop_codex_session", {{"sessionId", "s1"}}), kNull);
  EXPECT_EQ(start.get(), command_failure("Codex session was stopped before it started"));
  EXPECT_FALSE(testing::process_alive(pid));
}

TEST(CodexSessionCommands, AHandshakeThatNeverEndsFailsInTimeAndEndsTheAppServer) {
  CodexDispatcher calls;
  // Set before the start so that this handshake runs under the 200 ms limit.
  calls.state->codex_sessions->set_handshake_limit(std::chrono::milliseconds(200));
  calls.codex.script(CodexScenario().never_answer("initialize"));
  EXPECT_EQ(calls.call("start_codex_session", calls.start_arguments("s1")),
            command_failure("Codex app-server did not respond in time"));
  pid_t pid = calls.codex.wait_for_event("started", std::chrono::seconds(30))->value("pid", 0);
  EXPECT_FALSE(testing::process_alive(pid));
  // The failed start leaves no entry behind in the session list.
  EXPECT_EQ(calls.call("query_active_agent_sessions", json::object()), CommandOutcome("[]"));
}

TEST(CodexSessionCommands, ASavedCommandRuleIsRemovedFromTheHomeRulesFile) {
  testing::TempDir home;
  // The command finds the rules through HOME, so the variable must point at the temporary folder
  // before the command runs.
  testing::ScopedVariable home_variable("HOME", home.path().string());
  std::filesystem::path rules = home / ".codex" / "rules" / "default.rules";
  std::filesystem::create_directories(rules.parent_path());
  // One line is the rule to remove, the other stands for content that has to survive the rewrite.
  testing::write_file(rules,
                      "prefix_rule(pattern=[\"npm\", \"test\"], decision=\"allow\")\nkeep\n");
  CodexDispatcher calls;
  EXPECT_EQ(calls.call("remove_codex_exec_policy_rule", {{"commandPrefix", {"npm", "test"}}}),
            kNull);
  EXPECT_EQ(testing::read_file(rules), "keep\n");
  // The first call took the rule out, so the same request now fails instead of passing as a
  // removal that did nothing.
  EXPECT_EQ(calls.call("remove_codex_exec_policy_rule", {{"commandPrefix", {"npm", "test"}}}),
            command_failure("That saved command rule no longer exists."));
}

}  // namespace
}  // namespace vellumark
