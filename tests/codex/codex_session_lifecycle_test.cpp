#include <gtest/gtest.h>

#include <future>

#include "codex/codex_turns.h"
#include "codex_session_fixture.h"
#include "support/processes.h"

namespace vellumark {
namespace {

using testing::CodexScenario;
using testing::CodexSessions;
using testing::failure;
using testing::stand_in_pid;
namespace steps = testing::codex_steps;
using Outcome = std::expected<void, std::string>;

TEST(CodexSessionLifecycle, ATurnStreamsItsEventsAndAServerRequestIsAnswered) {
  CodexSessions s;
  std::vector<nlohmann::json> turn = steps::reply({"Hel", "lo"});
  // Both inserts go in front of the last step, so the reply's closing step stays last and the plan
  // update lands after the approval request. The end is taken anew each time because an insert may
  // invalidate iterators.
  turn.insert(turn.end() - 1, steps::command_approval("req-7", "git status", {"git", "status"}));
  turn.insert(turn.end() - 1,
              steps::notify("turn/plan/updated",
                            {{"threadId", "{threadId}"},
                             {"turnId", "{turnId}"},
                             {"plan", {{{"step", "Look"}, {"status", "completed"}}}}}));
  s.codex.script(CodexScenario().turn(turn));
  ASSERT_EQ(s.start("s1"), Outcome{});
  ASSERT_TRUE(codex::start_codex_turn_request(*s.registry, "s1", "hi", {}, std::nullopt));
  auto request = s.wait_for_kind("s1", "item/commandExecution/requestApproval");
  ASSERT_TRUE(request);
  EXPECT_EQ((*request)["requestId"], "req-7");
  EXPECT_EQ((*request)["turnId"], "turn-1");
  EXPECT_EQ((*request)["itemId"], "cmd-1");
  EXPECT_EQ((*request)["data"]["proposedExecpolicyAmendment"], nlohmann::json({"git", "status"}));

  // The id is handed back as the JSON value taken from the event, so it keeps its type, here a
  // string.
  ASSERT_TRUE(codex::answer_codex_server_request(*s.registry, "s1", (*request)["requestId"],
                                                 {{"decision", "accept"}}));
  ASSERT_TRUE(s.wait_for_kind("s1", "turn/completed"));
  std::vector<std::string> kinds = s.kinds("s1");
  // The first four events belong to the handshake: model/list, skills/list, thread/started and
  // account/rateLimits/read. Only what the turn added is compared.
  EXPECT_EQ(std::vector<std::string>(kinds.begin() + 4, kinds.end()),
            (std::vector<std::string>{"turn/started", "item/started", "item/agentMessage/delta",
                                      "item/agentMessage/delta", "item/completed",
                                      "item/commandExecution/requestApproval", "turn/plan/updated",
                                      "turn/completed"}));
  auto answered = s.codex.wait_for_event("answer", std::chrono::seconds(30));
  ASSERT_TRUE(answered);
  EXPECT_EQ((*answered)["result"], nlohmann::json({{"decision", "accept"}}));
}

TEST(CodexSessionLifecycle, StoppingEndsTheAppServerAndItsChildrenAndIsQuiet) {
  CodexSessions s;
  // The stand-in's own child, in its process group, goes with it.
  s.codex.script(CodexScenario().after_initialized({steps::spawn_child()}));
  ASSERT_EQ(s.start("s1"), Outcome{});
  pid_t pid = stand_in_pid(s);
  auto spawned = s.codex.wait_for_event("child", std::chrono::seconds(30));
  ASSERT_TRUE(spawned);
  pid_t grandchild = spawned->value("pid", -1);
  // The child must be seen alive before the stop, or finding it gone afterwards would prove
  // nothing.
  ASSERT_TRUE(testing::process_alive(grandchild));
  auto listed = codex::list_active_codex_sessions(*s.registry);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].provider, "codex");
  EXPECT_EQ(listed[0].runtimeSessionId, "s1");
  EXPECT_EQ(listed[0].agentSessionId, "thr_stand_in");
  EXPECT_EQ(listed[0].cwd, s.work.path().string());
  EXPECT_EQ(listed[0].pid, static_cast<std::uint32_t>(pid));

  std::size_t events = s.shell->events().size();
  EXPECT_EQ(codex::stop_codex_app_server_session(*s.registry, "s1"), Outcome{});
  // The app-server has to be gone when the stop returns, while its child is given up to ten
  // seconds to disappear.
  EXPECT_FALSE(testing::process_alive(pid));
  EXPECT_TRUE(testing::processes_end({grandchild}, std::chrono::seconds(10)));
  EXPECT_TRUE(codex::list_active_codex_sessions(*s.registry).empty());
  // Stopping is repeatable: a session already stopped and an id that was never started both answer
  // success. Sending a turn to the stopped session is an error.
  EXPECT_EQ(codex::stop_codex_app_server_session(*s.registry, "s1"), Outcome{});
  EXPECT_EQ(codex::stop_codex_app_server_session(*s.registry, "never-started"), Outcome{});
  EXPECT_EQ(codex::start_codex_turn_request(*s.registry, "s1", "hi", {}, std::nullopt),
            failure("Codex session is not running"));
  // A stopped session sends no end event: the interface asked for the stop.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(s.shell->events().size(), events);
}

TEST(CodexSessionLifecycle, AnAppServerThatEndsOnItsOwnLeavesTheTableWithOneEvent) {
  CodexSessions s;
  s.codex.script(CodexScenario().turn({steps::exit(3)}));
  ASSERT_EQ(s.start("s1"), Outcome{});
  ASSERT_TRUE(codex::start_codex_turn_request(*s.registry, "s1", "bye", {}, std::nullopt));
  auto exited = s.wait_for_kind("s1", "session/exited");
  ASSERT_TRUE(exited);
  // The text is compared, so the order of the keys and the explicit nulls count too. The scripted
  // exit code 3 comes back as exitCode.
  EXPECT_EQ(
      exited->dump(),
      R"({"sessionId":"s1","kind":"session/exited","threadId":"thr_stand_in","turnId":null,"itemId":null,"text":null,"requestId":null,"requestMethod":null,"data":{"exitCode":3,"signal":null}})");
  // The event may be seen before the registry has let go of the id, so the removal is waited for.
  EXPECT_TRUE(testing::eventually([&] { return s.registry->session_ids().empty(); }));
  EXPECT_TRUE(codex::list_active_codex_sessions(*s.registry).empty());
  EXPECT_EQ(codex::interrupt_codex_turn_request(*s.registry, "s1", "turn-1"),
            failure("Codex session is not running"));
  std::vector<std::string> kinds = s.kinds("s1");
  EXPECT_EQ(std::ranges::count(kinds, "session/exited"), 1);
}

TEST(CodexSessionLifecycle, AStopDuringTheHandshakeEndsTheStart) {
  CodexSessions s;
  s.codex.script(CodexScenario().never_answer("initialize"));
  // The start blocks while initialize is unanswered, so it runs on its own thread and the stop
  // comes from this one.
  auto start = std::async(std::launch::async, [&] { return s.start("s1"); });
  pid_t pid = stand_in_pid(s);
  ASSERT_TRUE(s.codex.wait_for_event("request", std::chrono::seconds(30)));
  EXPECT_EQ(codex::stop_codex_app_server_session(*s.registry, "s1"), Outcome{});
  EXPECT_EQ(start.get(), failure("Codex session was stopped before it started"));
  EXPECT_FALSE(testing::process_alive(pid));
  EXPECT_TRUE(s.registry->session_ids().empty());
  // A stop says nothing about the executable.
  for (const ToolCapabilityRecord& record : tool_capability_records()) {
    // The fixture cleared all evidence, so a record found here could only come from the stopped
    // start.
    EXPECT_NE(record.capability, "codex_session");
  }
}

TEST(CodexSessionLifecycle, DroppingTheTableStopsEverySessionAndJoinsItsReaders) {
  CodexSessions s;
  ASSERT_EQ(s.start("a"), Outcome{});
  pid_t first = stand_in_pid(s);
  ASSERT_EQ(s.start("b"), Outcome{});
  pid_t second = stand_in_pid(s);
  // Two different pids show that each start has its own process; otherwise the checks below could
  // look at one process twice.
  ASSERT_NE(first, second);
  // The pids are checked straight after this, so destroying the registry has to wait for the
  // processes to end.
  s.registry.reset();
  EXPECT_FALSE(testing::process_alive(first));
  EXPECT_FALSE(testing::process_alive(second));
}

TEST(CodexSessionLifecycle, StopAllEndsEveryRunningSession) {
  CodexSessions s;
  ASSERT_EQ(s.start("a"), Outcome{});
  pid_t first = stand_in_pid(s);
  ASSERT_EQ(s.start("b"), Outcome{});
  pid_t second = stand_in_pid(s);
  codex::stop_all_codex_sessions(*s.registry);
  EXPECT_TRUE(s.registry->session_ids().empty());
  EXPECT_FALSE(testing::process_alive(first));
  EXPECT_FALSE(testing::process_alive(second));
}

}  // namespace
}  // namespace vellumark
