#include <gtest/gtest.h>

#include "codex/codex_refresh.h"
#include "codex/codex_turns.h"
#include "codex_session_fixture.h"
#include "support/build_paths.h"

namespace vellumark {
namespace {

using nlohmann::json;
using testing::CodexScenario;
using testing::CodexSessions;

// The golden file with the session's working folder in place of "{cwd}".
std::string expected_wire(const std::string& name, const std::string& cwd) {
  std::string text = testing::read_file(testing::source_folder() / "tests" / "codex" / name);
  // The search goes on behind the inserted folder, so text that came from the folder is never
  // replaced again. With a match at 10 and a folder of 6 characters, the next search starts at 16.
  for (std::size_t at = text.find("{cwd}"); at != std::string::npos; at = text.find("{cwd}", at)) {
    text.replace(at, 5, cwd);
    at += cwd.size();
  }
  return text;
}

// Waits until the stand-in has read the whole expected input, and gives what it read.
std::string received(const CodexSessions& s, const std::string& expected) {
  auto lines = static_cast<std::size_t>(std::ranges::count(expected, '\n'));
  // The result of the wait is not used: after a timeout the shorter input is returned, and the
  // caller's comparison shows what is absent.
  s.codex.wait_for_stdin_lines(lines, std::chrono::seconds(30));
  return s.codex.last_run()->stdin_bytes;
}

codex::CodexSkill review_skill() { return {"review", "/skills/review/SKILL.md"}; }

TEST(CodexWire, HandshakeTurnsAnswersAndRefreshesReachTheAppServerByteForByte) {
  CodexSessions s;
  ASSERT_EQ(s.start("s1"), (std::expected<void, std::string>{}));
  const codex::CodexSessionRegistry& table = *s.registry;

  EXPECT_TRUE(codex::start_codex_turn_request(table, "s1", "hi", {}, std::nullopt));
  codex::CodexTurnSettings skill_only;
  skill_only.skill = review_skill();
  EXPECT_TRUE(codex::start_codex_turn_request(table, "s1", "fix it", {"/tmp/a.png", "/tmp/b.png"},
                                              skill_only));
  // The settings are filled by position, so moving or adding a member in CodexTurnSettings shifts
  // these values.
  codex::CodexTurnSettings read_only{"gpt-5-codex", "high",     std::nullopt,
                                     "never",       "readOnly", std::nullopt};
  // An empty text without images is still accepted as a turn.
  EXPECT_TRUE(codex::start_codex_turn_request(table, "s1", "", {}, read_only));
  codex::CodexTurnSettings plan_alone{std::nullopt, std::nullopt, "plan",
                                      std::nullopt, std::nullopt, std::nullopt};
  EXPECT_TRUE(codex::start_codex_turn_request(table, "s1", "", {"/tmp/a.png"}, plan_alone));
  // A sandbox that differs from "readOnly" in case only means workspace writes.
  codex::CodexTurnSettings plan_with_model{"gpt-5",      "low",      "plan",
                                           std::nullopt, "ReadOnly", std::nullopt};
  EXPECT_TRUE(codex::start_codex_turn_request(table, "s1", " ", {}, plan_with_model));
  EXPECT_TRUE(
      codex::steer_codex_turn_request(table, "s1", "turn-5", "also this", {}, review_skill()));
  EXPECT_TRUE(codex::interrupt_codex_turn_request(table, "s1", "turn-5"));
  // This JSON type sorts its keys, so the answer is handed over with decision before note, and a
  // before b inside the note.
  EXPECT_TRUE(codex::answer_codex_server_request(
      table, "s1", "req-1", json::parse(R"({"note":{"b":2,"a":1},"decision":"accept"})")));
  // Server request ids may be numbers as well as strings, and a null result is a valid answer.
  EXPECT_TRUE(codex::answer_codex_server_request(table, "s1", 7, nullptr));
  EXPECT_TRUE(codex::request_codex_skills(table, "s1"));
  EXPECT_TRUE(codex::request_codex_rate_limits(table, "s1"));

  std::string expected = expected_wire("session_wire.golden", s.work.path().string());
  EXPECT_EQ(received(s, expected), expected);

  // A second session takes its ids from the same counter; its resume falls back to a new thread.
  s.codex.script(CodexScenario().no_rollout());
  ASSERT_TRUE(s.start("s2", "thr_gone"));
  EXPECT_TRUE(codex::start_codex_turn_request(table, "s2", "again", {}, std::nullopt));
  std::string resumed = expected_wire("resumed_session_wire.golden", s.work.path().string());
  // The input read here is that of the latest run, which now belongs to the second session.
  EXPECT_EQ(received(s, resumed), resumed);
  std::vector<std::string> kinds = s.kinds("s2");
  // Events of the turn may already follow, so only the first four are kept. The minimum stops
  // resize from padding a shorter list with empty strings.
  kinds.resize(std::min<std::size_t>(kinds.size(), 4));
  EXPECT_EQ(kinds, (std::vector<std::string>{"model/list", "skills/list", "thread/resumed",
                                             "account/rateLimits/read"}));
}

TEST(CodexWire, ACommandForASessionThatIsNotRunningWritesNothing) {
  CodexSessions s;
  ASSERT_TRUE(s.start("s1"));
  // Waiting for the six handshake lines first keeps them from being counted later as output of the
  // refused commands.
  std::size_t before = s.codex.wait_for_stdin_lines(6, std::chrono::seconds(30)).size();
  const codex::CodexSessionRegistry& table = *s.registry;
  std::expected<void, std::string> not_running = std::unexpected("Codex session is not running");
  // These ids differ from "s1" by case, length or a trailing space, so the lookup has to be exact.
  EXPECT_EQ(codex::start_codex_turn_request(table, "S1", "hi", {}, std::nullopt), not_running);
  EXPECT_EQ(codex::steer_codex_turn_request(table, "s", "t", "hi", {}, std::nullopt), not_running);
  EXPECT_EQ(codex::interrupt_codex_turn_request(table, "other", "t"), not_running);
  EXPECT_EQ(codex::answer_codex_server_request(table, "", 1, nullptr), not_running);
  EXPECT_EQ(codex::request_codex_skills(table, "s1 "), not_running);
  EXPECT_EQ(codex::request_codex_rate_limits(table, "x"), not_running);
  // The next request to the running session still takes the first id after the handshake.
  EXPECT_TRUE(codex::interrupt_codex_turn_request(table, "s1", "t"));
  auto lines = s.codex.wait_for_stdin_lines(before + 1, std::chrono::seconds(30));
  // Just one line more, with id 10, shows that the refused commands neither wrote anything nor
  // used up an id.
  ASSERT_EQ(lines.size(), before + 1);
  EXPECT_EQ(
      lines.back(),
      R"({"id":10,"method":"turn/interrupt","params":{"threadId":"thr_stand_in","turnId":"t"}})");
}

}  // namespace
}  // namespace vellumark
