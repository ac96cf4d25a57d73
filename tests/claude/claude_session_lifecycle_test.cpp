/*
 * Drives sessions through stop, interrupt, natural end, rejected option and restart, using shell
 * scripts as the child, and checks the outcome in the session table and in the recorded window
 * events. A script writes its pid file last before its behaviour runs, so a test that needs the
 * child's files waits for them first. Events arrive from a reader working beside the test, so
 * tests wait for the last event they expect before comparing the full order of kinds.
 */
#include <gtest/gtest.h>

#include "claude/claude_session_fixture.h"
#include "tool_compatibility/capability_evidence.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::StandInClaude;

const std::expected<void, std::string> kOk;
// Interrupt gives this same text for an id that was never started, one already stopped and one
// that ended by itself.
const std::expected<void, std::string> kTurnNotRunning =
    std::unexpected("Claude turn is not running");

// Stop succeeds on an unknown id and again on a stopped one, so callers may repeat it. Interrupt
// needs a running session and fails in both cases.
TEST(ClaudeSessionLifecycle, StopAndInterruptOfUnknownOrStoppedSessions) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  EXPECT_EQ(stop_claude_code_session(*sessions.registry, "none"), kOk);
  EXPECT_EQ(interrupt_claude_code_turn(*sessions.registry, "none"), kTurnNotRunning);
  ASSERT_TRUE(sessions.start(claude.start("s")));
  EXPECT_EQ(stop_claude_code_session(*sessions.registry, "s"), kOk);
  EXPECT_EQ(stop_claude_code_session(*sessions.registry, "s"), kOk);
  EXPECT_EQ(interrupt_claude_code_turn(*sessions.registry, "s"), kTurnNotRunning);
  // A stopped session's reader reports no end of its own.
  EXPECT_TRUE(sessions.registry->session_ids().empty());
}

TEST(ClaudeSessionLifecycle, StopEndsAHungChildAndWhatItStarted) {
  StandInClaude claude(R"(sleep 1000 &
echo $! > "$here/background"
exec sleep 1000)");
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("hung")));
  ASSERT_TRUE(claude.started());
  // The pid file exists before the background child does, and the shell creates this file empty
  // before echo fills it. Waiting for content keeps std::stol from throwing on an empty string.
  ASSERT_TRUE(
      testing::eventually([&] { return !testing::read_file(claude.file("background")).empty(); }));
  pid_t background = static_cast<pid_t>(std::stol(testing::read_file(claude.file("background"))));
  pid_t pid = claude.pid();
  ASSERT_TRUE(testing::process_alive(background));
  ASSERT_EQ(stop_claude_code_session(*sessions.registry, "hung"), kOk);
  // The exec makes the recorded pid the foreground sleep itself, while the other sleep is its
  // child. Both must go, so ending the direct child alone would fail here.
  EXPECT_TRUE(testing::processes_end({pid, background}, std::chrono::seconds(30)));
  EXPECT_TRUE(sessions.registry->session_ids().empty());
}

TEST(ClaudeSessionLifecycle, ASessionThatEndsByItselfLeavesTheTableAndSaysSo) {
  StandInClaude claude(R"(printf '%s\n' '{"type":"system","subtype":"init","session_id":"conv-9"}'
exit 0)");
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("ends")));
  ASSERT_TRUE(sessions.saw("ends", "session/stopped"));
  nlohmann::ordered_json stopped = sessions.event("ends", "session/stopped");
  EXPECT_EQ(stopped["conversationId"], "conv-9");
  EXPECT_EQ(stopped["data"], nlohmann::ordered_json::object());
  // This is checked without waiting, so the entry has to be out of the table by the time
  // session/stopped can be seen.
  EXPECT_TRUE(sessions.registry->session_ids().empty());
  EXPECT_EQ(stop_claude_code_session(*sessions.registry, "ends"), kOk);
  EXPECT_EQ(interrupt_claude_code_turn(*sessions.registry, "ends"), kTurnNotRunning);
  EXPECT_EQ(sessions.kinds("ends"),
            (std::vector<std::string>{"session/started", "session/stopped"}));
}

TEST(ClaudeSessionLifecycle, AnUnknownOptionMarksTheExecutableUnsupported) {
  StandInClaude claude(R"(echo "error: unknown option '--include-partial-messages'" >&2
exit 1)");
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("old")));
  // The error is the later of the two events, so waiting for it makes the order check below
  // complete. No session/started appears because the script never prints an init message.
  ASSERT_TRUE(sessions.saw("old", "error"));
  EXPECT_EQ(sessions.kinds("old"), (std::vector<std::string>{"session/stopped", "error"}));
  EXPECT_EQ(sessions.event("old", "error")["text"],
            "error: unknown option '--include-partial-messages'");
  // The next start of that executable is refused before anything runs.
  std::filesystem::remove(claude.file("pid"));
  EXPECT_EQ(sessions.start(claude.start("old")),
            testing::void_failure("This installed claude version is incompatible with Vellumark: "
                                  "Claude Code rejected a required CLI option."));
  // The first run's pid file was removed above, so a new one could come only from another session
  // run. A plain --version call exits before the script writes it.
  EXPECT_FALSE(std::filesystem::exists(claude.file("pid")));
}

TEST(ClaudeSessionLifecycle, ARestartReplacesTheOldProcessAndItsReaderLeavesTheNewOneAlone) {
  // The first process leaves a holder of its output outside its group, so its reader sees the
  // end only after the second session is registered; its last word on standard error tells the
  // test when that reader is done. The restart waits for the holder to be out of the group, or
  // ending the group would take it along.
  StandInClaude first(
      R"(setsid sh -c 'echo > "$1/holder"; sleep 1; echo first reader done >&2' sh "$here" &
exec sleep 1000)");
  StandInClaude second(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(first.start("same")));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(testing::eventually([&] { return std::filesystem::exists(first.file("holder")); }));
  pid_t old_pid = first.pid();
  ASSERT_TRUE(sessions.start(second.start("same")));
  // There is no wait here: the restart may return only once the old process is gone.
  EXPECT_FALSE(testing::process_alive(old_pid));
  ASSERT_TRUE(sessions.saw("same", "error"));
  EXPECT_EQ(sessions.event("same", "error")["text"], "first reader done");
  ASSERT_TRUE(second.started());
  // By now the first reader has finished. One entry carrying the second pid shows that it did not
  // remove or overwrite its successor under the shared id.
  std::vector<RunningAgent> agents = list_active_claude_sessions(*sessions.registry);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0].pid, static_cast<std::uint32_t>(second.pid()));
  // A session/stopped here would mean the replaced session's reader had announced an end for an id
  // that is still running.
  EXPECT_EQ(sessions.kinds("same"), std::vector<std::string>{"error"});
  // The new session still takes turns.
  ASSERT_TRUE(second.received(1));
}

}  // namespace
}  // namespace vellumark::claude
