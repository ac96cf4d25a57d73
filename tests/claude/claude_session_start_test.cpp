/*
 * Covers what a start accepts, what it refuses and in which order, and what the active list shows
 * afterwards. Refusals are built by spoiling one valid start, and must leave no event, table entry
 * or child behind. The exception is a resumed conversation, whose history is sent before the later
 * checks can fail. The listing tests then follow the conversation id from the request or from the
 * child's own report.
 */
#include <gtest/gtest.h>

#include "claude/claude_resume_history.h"
#include "claude/claude_session_fixture.h"

namespace vellumark::claude {
namespace {

using testing::ClaudeSessions;
using testing::StandInClaude;

// One way to spoil a valid start, with the exact message it must produce. The name labels the
// failing row in the test output.
struct Refusal {
  std::string name;
  std::function<void(ClaudeSessionStart&)> change;
  std::string message;
};

TEST(ClaudeSessionStart, BadArgumentsAreRefusedBeforeAnythingRuns) {
  StandInClaude claude(testing::stand_in::kLogInput);
  std::string folder = claude.work().string();
  std::string file = claude.executable().string();
  const std::string bad_id = "Claude session ID is invalid";
  const std::string bad_mode = "Claude permission mode is invalid";
  const std::string disabled = "Claude Code is disabled or its executable is unavailable";
  const std::string resume_length = "agent resume session ID must be between 1 and 256 bytes";
  const std::string resume_bytes =
      "agent resume session ID may contain only ASCII letters, numbers, '-' and '_'";
  // Each row changes only the fields it names, so its message belongs to that change. Rows with
  // two bad fields fix the order of the checks.
  const std::vector<Refusal> refusals = {
      {"129-byte id", [](auto& s) { s.session_id = std::string(129, 'a'); }, bad_id},
      {"empty id", [](auto& s) { s.session_id = ""; }, bad_id},
      {"id with a full stop", [](auto& s) { s.session_id = "a.b"; }, bad_id},
      {"id with a space", [](auto& s) { s.session_id = "a b"; }, bad_id},
      {"mode default", [](auto& s) { s.permission_mode = "default"; }, bad_mode},
      {"mode PLAN", [](auto& s) { s.permission_mode = "PLAN"; }, bad_mode},
      {"mode Plan", [](auto& s) { s.permission_mode = "Plan"; }, bad_mode},
      {"bad mode and no folder",
       [](auto& s) {
         // Both the mode and the folder are bad; the mode's message must win, so the mode is
         // checked before the folder.
         s.permission_mode = "PLAN";
         s.cwd = "/nonexistent/folder";
       },
       bad_mode},
      {"no folder", [](auto& s) { s.cwd = "/nonexistent/folder"; },
       "Claude working directory does not exist: /nonexistent/folder"},
      {"folder is a file", [&](auto& s) { s.cwd = file; },
       "Claude working directory does not exist: " + file},
      {"no executable", [](auto& s) { s.executable_path = std::nullopt; }, disabled},
      {"empty executable", [](auto& s) { s.executable_path = ""; }, disabled},
      {"executable is a folder", [&](auto& s) { s.executable_path = folder; }, disabled},
      {"missing executable", [&](auto& s) { s.executable_path = folder + "/claude"; }, disabled},
      {"resume climbs out", [](auto& s) { s.resume_session_id = "../../x"; }, resume_bytes},
      {"resume with a slash", [](auto& s) { s.resume_session_id = "a/b"; }, resume_bytes},
      {"resume like an option",
       [](auto& s) { s.resume_session_id = "--dangerously-skip-permissions"; },
       "agent resume session ID must not begin with '-'"},
      {"empty resume", [](auto& s) { s.resume_session_id = ""; }, resume_length},
      {"257-byte resume", [](auto& s) { s.resume_session_id = std::string(257, 'r'); },
       resume_length},
      // The resumed conversation is checked before everything else.
      {"bad resume and bad id",
       [](auto& s) {
         s.resume_session_id = "-x";
         s.session_id = "a.b";
       },
       "agent resume session ID must not begin with '-'"},
  };
  ClaudeSessions sessions;
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    // A fresh valid start for each row keeps one row's change from leaking into the next.
    ClaudeSessionStart start = claude.start("refused");
    refusal.change(start);
    EXPECT_EQ(sessions.start(start), testing::void_failure(refusal.message));
  }
  // The table and shell are shared by all rows, so a trace left by any single refusal shows up
  // here.
  EXPECT_TRUE(sessions.events().empty());
  EXPECT_TRUE(sessions.registry->session_ids().empty());
  EXPECT_FALSE(std::filesystem::exists(claude.file("pid")));
}

TEST(ClaudeSessionStart, AResumedConversationShowsItsHistoryEvenWhenTheStartFailsLater) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  // ClaudeSessions points HOME at its own temporary folder, so the history is looked up there and
  // not in the real home. The project folder's name is derived from the session's working
  // directory.
  std::filesystem::path project =
      sessions.home / ".claude" / "projects" / claude_project_folder_name(claude.work().string());
  std::filesystem::create_directories(project);
  testing::write_file(project / "conv-5.jsonl",
                      R"({"type":"user","uuid":"u1","message":{"role":"user",)"
                      R"("content":[{"type":"text","text":"Hello"}]}})"
                      "\n");
  ClaudeSessionStart start = claude.start("history");
  start.resume_session_id = "conv-5";
  // Without an executable the start fails, but only after the resume id has been accepted and its
  // history sent.
  start.executable_path = std::nullopt;
  EXPECT_EQ(sessions.start(start),
            testing::void_failure("Claude Code is disabled or its executable is unavailable"));
  std::vector<testing::SeenEvent> events = sessions.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].channel, "vellumark:claude-event:history");
  // The payload is compared as text and ordered_json keeps insertion order, so this also fixes the
  // order of the keys and the explicit nulls.
  EXPECT_EQ(events[0].payload.dump(),
            R"({"sessionId":"history","kind":"session/history","conversationId":"conv-5",)"
            R"("text":null,"requestId":null,"requestMethod":null,)"
            R"("data":{"messages":[{"id":"u1","role":"user","text":"Hello"}]}})");
}

// These are the upper limits: 128 and 256 bytes start, while the refusal rows show 129 and 257
// bytes failing.
TEST(ClaudeSessionStart, TheLongestIdAndTheLongestResumeIdStart) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ClaudeSessionStart start = claude.start(std::string(128, 'i'));
  start.resume_session_id = std::string(256, 'r');
  ASSERT_TRUE(sessions.start(start));
  EXPECT_EQ(sessions.registry->session_ids(), std::vector<std::string>{start.session_id});
  ASSERT_TRUE(claude.started());
  // The script renames args into place before pid, so once started() holds the argument log is
  // complete. The resume id must be the last argument.
  EXPECT_EQ(claude.args().back(), *start.resume_session_id);
}

TEST(ClaudeSessionStart, TheActiveListFollowsTheConversationClaudeReports) {
  StandInClaude fresh(testing::stand_in::kReportConversation);
  StandInClaude resumed(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(fresh.start("fresh")));
  ClaudeSessionStart start = resumed.start("resumed");
  start.resume_session_id = "conv-0";
  ASSERT_TRUE(sessions.start(start));
  ASSERT_TRUE(fresh.started());
  ASSERT_TRUE(resumed.started());

  auto agent_of = [&](const std::string& id) {
    for (const RunningAgent& agent : list_active_claude_sessions(*sessions.registry)) {
      if (agent.runtimeSessionId == id) return agent;
    }
    // The lambda returns a value, so a fatal assertion cannot be used in it. A missing session is
    // recorded as a failure and an empty agent lets the remaining checks run.
    ADD_FAILURE() << "not listed: " << id;
    return RunningAgent{};
  };
  RunningAgent listed = agent_of("resumed");
  EXPECT_EQ(listed.provider, "claude");
  EXPECT_EQ(listed.agentSessionId, "conv-0");
  EXPECT_EQ(listed.cwd, resumed.work().string());
  EXPECT_EQ(listed.pid, static_cast<std::uint32_t>(resumed.pid()));
  // The new conversation is named once Claude Code reported it.
  ASSERT_TRUE(sessions.saw("fresh", "session/started"));
  // This session asked for no conversation; conv-1 comes from the init message its script prints.
  EXPECT_EQ(agent_of("fresh").agentSessionId, "conv-1");
  EXPECT_EQ(agent_of("fresh").pid, static_cast<std::uint32_t>(fresh.pid()));
}

TEST(ClaudeSessionStart, ANewConversationIsListedWithoutAnIdUntilClaudeNamesIt) {
  StandInClaude claude(testing::stand_in::kLogInput);
  ClaudeSessions sessions;
  ASSERT_TRUE(sessions.start(claude.start("quiet")));
  // The list is read without waiting for the child, so the entry must exist when start returns.
  // The script stays silent, which keeps the id empty however late this runs.
  std::vector<RunningAgent> agents = list_active_claude_sessions(*sessions.registry);
  ASSERT_EQ(agents.size(), 1u);
  EXPECT_EQ(agents[0].agentSessionId, std::nullopt);
}

}  // namespace
}  // namespace vellumark::claude
